#pragma once
// The about box: the logo, two notice lines and a hint; closes on Esc. A countdown started at
// creation closes it on its own; the builder turns the countdown off before showing it.

#include <QDialog>

class QLabel;
class QTimer;

namespace quill::builder {

class ClickLabel;

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // the hint line
    QTimer* Timer1 = nullptr;  // the countdown, one tick a second
    QLabel* Image1 = nullptr;  // the logo
    QLabel* TeLabel1 = nullptr;
    QLabel* TeLabel2 = nullptr;

    int SecondsLeft = 0;

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void keyPressEvent(QKeyEvent* event) override;  // FormKeyDown

private:
    void FormCreate();
    void SetCountdownCaption(int seconds);
};

}  // namespace quill::builder
