// The one-second timer (clock and automatic quotes) and the choice of the
// audio file played after a quote run.

#include "window/dialoghook.h"
#include "window/ledgerwind.h"
#include "window/widgets.h"

#include <QAudioOutput>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMediaPlayer>
#include <QStatusBar>
#include <QUrl>

namespace {

constexpr int kAudioNoticeShownMs = 30000;

} // namespace

void TLedgerwind1::Timer1Timer()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    Label1->setText(locale.toString(now.date(), QLocale::ShortFormat) + ' '
        + locale.toString(now.time(), QLocale::LongFormat));

    // A run that comes due while a quote or names run is still going is
    // skipped rather than started inside it; the timing starts over. So is
    // one that comes due while the user has a holding or transaction pending:
    // the run would reload the views under it.
    const auto outcome = m_autoQuoteTiming.tick(
        TIME1, TIME2, TIME_ACCUM, USE_TIMER_FLG, TIMER_INTERVAL, QuoteWorkBusy() || EntryPending());
    if (outcome == AutoQuoteTiming::Outcome::RunDue)
        TQuoteBtnClick();
}

QMediaPlayer *TLedgerwind1::AudioPlayer()
{
    if (MediaPlayer1)
        return MediaPlayer1;
    MediaPlayer1 = new QMediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer1->setAudioOutput(new QAudioOutput(MediaPlayer1));
    // A file the platform cannot play is said, without interrupting.
    connect(MediaPlayer1, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString &reason) {
            StatusBar1->showMessage(
                tr("The audio file %1 cannot be played: %2")
                    .arg(QFileInfo(MediaPlayer1->source().toLocalFile()).fileName(), reason),
                kAudioNoticeShownMs);
        });
    return MediaPlayer1;
}

void TLedgerwind1::PlayAudioFile()
{
    const QString path = Edit4->text();
    QMediaPlayer *player = AudioPlayer();
    player->setSource(QUrl());
    if (!QFileInfo(path).isFile()) {
        StatusBar1->showMessage(
            tr("The audio file %1 was not found.").arg(path), kAudioNoticeShownMs);
        return;
    }
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
}

void TLedgerwind1::Edit4DblClick()
{
    DialogRequest request { DialogRequest::OpenFile };
    request.filter = Quotes::toQtNameFilter(Quotes::AudioFilter);
    request.fileName = Edit4->text();
    const DialogAnswer answer = askUser(request);
    if (!answer.accepted || answer.path.isEmpty())
        return;
    // The options keep as many characters as the edit takes: a longer path
    // would be stored cut and name no file.
    if (answer.path.size() > Edit4->maxLength()) {
        askUser({ DialogRequest::Message, kProgramTitle,
            QStringLiteral("The path of this audio file is longer than the %1 characters the "
                           "options keep: choose a file with a shorter path.")
                .arg(Edit4->maxLength()) });
        return;
    }
    Edit4->setText(answer.path);
}
