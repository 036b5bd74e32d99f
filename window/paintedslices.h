#pragma once

#include "window/chartdata.h"

#include <QColor>
#include <QGraphicsObject>
#include <QList>

class QChart;
class QValueAxis;

// The colour of the bar, and of the painted pie's wedge, of holding `index`
// of `count`: spread round the colour wheel.
QColor barColour(int index, int count);

// The holdings of an account too large for the charting kit's pie or bar
// series, painted by an item of our own inside the chart: the kit gives
// every slice and bar set a legend marker, even with the legend hidden, and
// adding, clearing and tearing those down costs quadratic time. Title,
// background, axes and theme stay the kit's; the kit's series stays empty.
class PaintedSlices : public QGraphicsObject
{
public:
    const QList<ChartData::Slice> &entries() const { return m_entries; }
    // Whether it paints exactly these holdings: label for label, value for
    // exact value.
    bool shows(const QList<ChartData::Slice> &slices) const;
    // No holdings paints nothing.
    void setEntries(QList<ChartData::Slice> slices);

    QRectF boundingRect() const override;

protected:
    explicit PaintedSlices(QChart *chart);

    // The plot area changed, or the holdings did.
    virtual void layOut() { }

    QChart *m_chart;
    QRectF m_plot;
    QList<ChartData::Slice> m_entries;

private:
    void replot();
};

// One wedge per holding in its share of the circle, the larger ones labelled
// outside it.
class PaintedPie : public PaintedSlices
{
public:
    explicit PaintedPie(QChart *chart);

    const QList<ChartData::Wedge> &wedges() const { return m_wedges; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    void layOut() override;

private:
    QList<ChartData::Wedge> m_wedges;
};

// One bar per holding side by side across the plot, its height on the
// chart's value axis, which the caller keeps fitted to the holdings.
class PaintedBars : public PaintedSlices
{
public:
    PaintedBars(QChart *chart, const QValueAxis *axis);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

private:
    const QValueAxis *m_axis;
};
