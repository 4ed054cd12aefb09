/*
 * An About dialog that closes itself after a countdown. The constructor builds fixed-position
 * labels over a grey background, centres the dialog and starts a one-second timer. Each tick of
 * the timer updates the caption until the countdown reaches zero and the dialog closes. Escape
 * closes it at any time.
 */
#include "builder/app/AboutBox.h"

#include "builder/app/Pictures.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace quill::builder {

namespace {

// White bold text on a transparent background, so that the labels sit directly on the dialog's
// grey.
QLabel* NoticeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));
    return label;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(362, 184);
    setCursor(Qt::BusyCursor);
    setStyleSheet(QStringLiteral("QDialog#Form1 { background: #C0C0C0; }"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(80, 24, 185, 33);
    QPixmap logo;
    logo.loadFromData(PictureBytes(QStringLiteral("logo.png")));
    Image1->setPixmap(logo);
    Image1->setAccessibleName(QStringLiteral("Quillbind"));

    TeLabel2 = NoticeLabel(this, "TeLabel2", QStringLiteral("Quillbind eBook builder"), QRect(0, 80, 362, 18));
    TeLabel2->setAlignment(Qt::AlignCenter);
    TeLabel1 = NoticeLabel(this, "TeLabel1", QStringLiteral("Version 1.0"), QRect(0, 108, 362, 18));
    TeLabel1->setAlignment(Qt::AlignCenter);
    Label1 = NoticeLabel(this, "Label1", QStringLiteral("Press ESC to close"), QRect(142, 162, 214, 18));
    Label1->setAlignment(Qt::AlignCenter);
    QFont hint(QStringLiteral("Arial"));
    hint.setPointSize(8);
    hint.setBold(true);
    Label1->setFont(hint);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // Centred on the screen the dialog belongs to, before it is shown.
    if (const QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
    FormCreate();
    Timer1->start();
}

void TForm1::FormCreate() {
    SecondsLeft = 4;
    // The caption shows one more than SecondsLeft: 5 while SecondsLeft is 4.
    SetCountdownCaption(SecondsLeft + 1);
}

void TForm1::SetCountdownCaption(int seconds) {
    Label1->setText(QStringLiteral("Press ESC [closing in %1 seconds]").arg(seconds));
}

void TForm1::showEvent(QShowEvent* event) {
    // Reset on every show, so the ticks that follow read 5, 4, 3, 2, 1 and 0.
    SecondsLeft = 5;
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(300);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QDialog::showEvent(event);
}

void TForm1::Timer1Timer() {
    SetCountdownCaption(SecondsLeft);
    // On the tick that reads 0 the dialog closes; the decrement below still runs, leaving -1.
    if (SecondsLeft == 0) {
        Label1->setText(QStringLiteral("Press ESC to close"));
        close();
    }
    --SecondsLeft;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) close();
    // Accepting the event keeps keys from reaching the parent; Escape calls close rather than
    // QDialog's own key handling.
    event->accept();  // every other key does nothing
}

}  // namespace quill::builder
