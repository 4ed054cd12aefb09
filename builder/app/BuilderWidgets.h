#pragma once
// Small controls of the builder window: a button with a bitmap glyph, a picture that keeps its
// file bytes, a clickable picture, a list that reports its drags, an edit with its label, and
// a new control under its component name.

#include <QByteArray>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPoint>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quill::builder {

// A button showing a 24-bit bitmap glyph beside its caption. The glyph's file bytes are kept
// as loaded, so that they can be stored again byte for byte. As with the platform's glyphs,
// the colour of the bottom-left pixel is drawn transparent.
class GlyphButton : public QToolButton {
    Q_OBJECT
public:
    explicit GlyphButton(QWidget* parent = nullptr);

    const QByteArray& Glyph() const { return glyph_; }
    // Raises std::runtime_error when the bytes are no picture; the old glyph then stays.
    void SetGlyph(const QByteArray& fileBytes);
    // No glyph: no bytes and no picture.
    void ClearGlyph();

private:
    QByteArray glyph_;
};

// A picture that keeps the file bytes it was loaded from.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    const QByteArray& Picture() const { return picture_; }
    // format: the file kind ("ico", "bmp", ...); raises std::runtime_error for bytes that are
    // not a picture of that kind, keeping the old picture.
    void SetPicture(const QByteArray& fileBytes, const char* format);

private:
    QByteArray picture_;
};

// A picture that reports clicks.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The file-copy clip shown while an ebook is written: a sheet moving from one folder to the
// other, drawn frame by frame while it plays.
class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget* parent = nullptr);

    bool Active() const { return timer_.isActive(); }
    void Play();  // from the first frame
    void Stop();
    int Frame() const { return frame_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int frame_ = 0;
};

// A list box whose items are reordered by the window: it reports where a drag starts and
// ends (screen positions) and asks the window whether it accepts the drag over itself.
class DragListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DragListBox(QWidget* parent = nullptr);

    std::function<bool()> AcceptDrag;

    // The index of the item at a screen position, -1 when none is there.
    int ItemIndexAt(const QPoint& globalPos) const;

signals:
    void dragStarted(const QPoint& globalPos);
    void dragEnded(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint pressPos_;
    bool pressed_ = false;
};

// A glyph's bitmap bytes as an icon, the bottom-left pixel's colour transparent; a null icon
// for bytes that are no bitmap.
QIcon GlyphIcon(const QByteArray& bitmapBytes);

// A new control made from args (its caption, its parent ...) under its component name.
template <class Control, class... Args>
Control* Named(const char* name, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)...);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// An edit with its own label above it; the label names the edit for assistive technology.
struct LabeledEdit {
    QWidget* Box = nullptr;
    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;
};
LabeledEdit MakeLabeledEdit(QWidget* parent, const char* name, const QString& caption);

// An editable combo box whose typed text survives every change of its items (filling,
// clearing, removing, moving; not an item renamed in place): the text is kept and no item
// stays selected afterwards.
void KeepTypedText(QComboBox* combo);

// The edit refuses, without a change, any input holding a line break or a NUL (pasted text):
// its value must fit one line of the settings text. Text set by code is not checked.
void AcceptSingleLine(QLineEdit* edit);

// Makes label the visible and accessible name of control.
void SetBuddy(QLabel* label, QWidget* control);

// Lays out a tab of entries and their list: down the left the entry controls already in
// entries, then the add and remove buttons and the note; on the right the list under its
// label, taking the height.
void LayOutListTab(QWidget* tab, QVBoxLayout* entries, QPushButton* add, QPushButton* remove, QLabel* note,
                   QLabel* listLabel, QWidget* list);

}  // namespace quill::builder
