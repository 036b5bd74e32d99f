#pragma once

#include "window/chartdata.h"

#include <QList>
#include <QObject>
#include <QPointer>

class DataSet;
class QChart;
class QLineSeries;
class QValueAxis;
class PaintedLines;

// The lines of the value chart, kept as our own objects in place of the
// charting kit's series list: thousands of kit series take seconds to add
// and to tear down. The drawing changes the lines by position and then shows
// them at once: while few enough for a readable legend, each drawn line is a
// kit line series with its legend entry; above that, one item of our own
// paints every drawn line inside the plot area and the legend goes. Axes,
// title, background and theme stay the kit's.
class ValueChart : public QObject
{
    Q_OBJECT

public:
    // `firstSeries` is the chart's line series from its creation; it shows the
    // first drawn line whenever lines are shown as series.
    ValueChart(QChart *chart, QLineSeries *firstSeries);

    int count() const { return int(m_lines.size()); }
    const ChartData::Line &line(int index) const { return m_lines.at(index); }
    // A drawing's lines in the places of the first lines, lines added where
    // none is yet; the lines after them stay as they are.
    void setLines(QList<ChartData::Line> drawn);
    void setTitle(int index, const QString &title);
    // Empties every line, the painted ones too, and hands back the memory
    // their values were kept in, for the next drawing to fill again.
    ChartData::ValueMemory emptyAll();

    // Whether the lines were drawn from this view's rows as they still are:
    // drawnFrom() says they were, and any change of the view's rows or of a
    // value in them says they no longer are. Rows that a disabled view may
    // have changed without saying so count as changed.
    void drawnFrom(DataSet *view);
    bool showsRowsOf(const DataSet *view) const;

    // Shows the lines as they stand now: the axes fitted to every point,
    // then the drawn (non-empty) lines as series or painted.
    void show();

private:
    void fitAxes();
    QLineSeries *seriesAt(int poolIndex);
    void showAsSeries(const QList<int> &drawn);

    QChart *m_chart;
    QValueAxis *m_axisX;
    QValueAxis *m_axisY;
    QList<ChartData::Line> m_lines;
    // The axes' spans over every value, worked out again only after the
    // values changed: a pass over millions of them is not free.
    bool m_spansFit = false;
    ChartData::Span m_spanX;
    ChartData::Span m_spanY;
    QList<QLineSeries *> m_pool; // reused by position; never more than a legend can show
    PaintedLines *m_painted; // owned by the chart, as its child item
    QPointer<DataSet> m_drawnFrom;
    bool m_rowsAsDrawn = false;
};
