/*
 * Implements the builder window's small controls and layout helpers. GlyphButton and PictureBox
 * decode the bytes before storing them, so a failed load throws and leaves the old state;
 * GlyphIcon does the same decode but returns a null icon instead. DragListBox watches for a left
 * press, starts its own drag once the mouse has moved far enough and reports where the drag
 * started and ended, leaving the move itself to the window. TAnimate repaints on a timer, and the
 * free helpers name controls, link labels to them, keep input to one line, keep typed combo text
 * and lay out list tabs.
 */
#include "builder/app/BuilderWidgets.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include <memory>
#include <stdexcept>

namespace quill::builder {

namespace {

// The drag carries no data. This format only marks a drag as one started by a DragListBox, which
// dragEnterEvent checks.
constexpr char DragMime[] = "application/x-quillbind-list-item";

// Every pixel with the bottom-left pixel's exact colour becomes transparent, not just the border;
// for a 25 x 25 bitmap that is the colour at (0, 24).
QPixmap GlyphPixmap(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    const QColor transparent = image.pixelColor(0, image.height() - 1);
    pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    return pixmap;
}

class SingleLineValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Returning Invalid makes QLineEdit refuse the whole edit, so the text stays as it was; empty
    // text is Acceptable.
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull()) return Invalid;
        return Acceptable;
    }
};

// 16 frames of 60 ms make one pass of the sheet last 960 ms before it starts again at the left
// folder.
constexpr int ClipFrames = 16;
constexpr int ClipFrameMs = 60;

// The body starts 4 px down, and a tab a third of the box's width fills those 4 px at the top
// left.
void DrawFolder(QPainter& painter, const QRect& box) {
    painter.setPen(QColor(0x9c, 0x7a, 0x1c));
    painter.setBrush(QColor(0xf2, 0xc9, 0x4c));
    painter.drawRect(box.adjusted(0, 4, 0, 0));
    painter.drawRect(QRect(box.left(), box.top(), box.width() / 3, 4));
}

}  // namespace

QIcon GlyphIcon(const QByteArray& bitmapBytes) {
    const QImage image = QImage::fromData(bitmapBytes, "BMP");
    // Unlike SetGlyph, this never throws: bytes that are not a BMP give a null icon.
    return image.isNull() ? QIcon() : QIcon(GlyphPixmap(image));
}

GlyphButton::GlyphButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(25, 25));
    setFixedSize(97, 29);
}

void GlyphButton::SetGlyph(const QByteArray& fileBytes) {
    // Decoding comes first, so a bad file throws before glyph_ or the icon change.
    const QImage image = QImage::fromData(fileBytes, "BMP");
    if (image.isNull()) throw std::runtime_error("Bitmap image is not valid");
    glyph_ = fileBytes;
    setIcon(QIcon(GlyphPixmap(image)));
}

void GlyphButton::ClearGlyph() {
    glyph_.clear();
    setIcon(QIcon());
}

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
}

void PictureBox::SetPicture(const QByteArray& fileBytes, const char* format) {
    const QImage image = QImage::fromData(fileBytes, format);
    // As in SetGlyph, the check comes before picture_ is replaced, so a failed load keeps both the
    // old bytes and the picture on screen.
    if (image.isNull()) throw std::runtime_error("The file is not a valid picture");
    picture_ = fileBytes;
    setPixmap(QPixmap::fromImage(image));
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release inside the label counts, so pressing, moving off and releasing outside
    // is not a click; the base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

TAnimate::TAnimate(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(ClipFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The frame wraps after the last one: frame 15 becomes 0.
        frame_ = (frame_ + 1) % ClipFrames;
        update();
    });
}

void TAnimate::Play() {
    // Play always restarts the sheet at the left folder; update() draws that first frame at once
    // instead of waiting for the first 60 ms tick.
    frame_ = 0;
    timer_.start();
    update();
}

void TAnimate::Stop() {
    // frame_ is kept, so after stopping, the sheet stays drawn where it was.
    timer_.stop();
    update();
}

QSize TAnimate::sizeHint() const { return {272, 60}; }

void TAnimate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int folderWidth = 40;
    // At the 60 px hint height, top is 18 and both 28 px folders share it.
    const int top = height() / 2 - 12;
    const QRect from(8, top, folderWidth, 28);
    const QRect to(width() - 8 - folderWidth, top, folderWidth, 28);
    DrawFolder(painter, from);
    DrawFolder(painter, to);
    // The sheet flies in an arc from the left folder to the right one.
    const double t = static_cast<double>(frame_) / (ClipFrames - 1);
    // At the 272 px hint width, the right folder starts at 224 and travel is 216. Frame 0 puts the
    // sheet at x 18, and frame 15 puts it at 234, 10 px inside the right folder.
    const int travel = to.left() - from.left();
    const int x = from.left() + 10 + static_cast<int>(t * travel);
    // The lift, 4t(1-t) times 14, is 0 at both ends and peaks near 14 px midway; frame 7 gives t =
    // 0.467 and a lift of 13.
    const int y = top - static_cast<int>(4 * t * (1 - t) * 14);
    painter.setPen(Qt::darkGray);
    painter.setBrush(Qt::white);
    painter.drawRect(x, y, 16, 20);
    for (int line = 0; line < 3; ++line) painter.drawLine(x + 3, y + 5 + line * 4, x + 12, y + 5 + line * 4);
}

DragListBox::DragListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::NoDragDrop);  // the window moves the items itself
}

// indexAt takes viewport coordinates, hence the mapping; empty space below the last item gives -1.
int DragListBox::ItemIndexAt(const QPoint& globalPos) const {
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(globalPos));
    return index.isValid() ? index.row() : -1;
}

void DragListBox::mousePressEvent(QMouseEvent* event) {
    // Only a left press can start a drag. The press point is in viewport coordinates, since the
    // view receives its mouse events from the viewport.
    pressed_ = event->button() == Qt::LeftButton;
    pressPos_ = event->position().toPoint();
    QListWidget::mousePressEvent(event);
}

void DragListBox::mouseMoveEvent(QMouseEvent* event) {
    // A drag needs the left button still down and a move of at least startDragDistance in
    // Manhattan length. With a distance of 10, moving 6 right and 3 down (9) leaves it a normal
    // mouse move.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // The flag is cleared so that one press starts at most one drag.
    pressed_ = false;
    // This reports the press point, not the current one, mapped to the screen so the window can
    // pass it to ItemIndexAt.
    emit dragStarted(viewport()->mapToGlobal(pressPos_));
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(DragMime, QByteArray());
    drag->setMimeData(data);
    // exec blocks until the drag ends; dragEnded then reports the cursor wherever it was released,
    // even outside the list.
    drag->exec(Qt::MoveAction);
    emit dragEnded(QCursor::pos());
}

void DragListBox::dragEnterEvent(QDragEnterEvent* event) {
    // Only this list's own drags carrying the marker format are taken, and only when AcceptDrag is
    // set and returns true; an empty AcceptDrag refuses every drag.
    if (event->source() == this && event->mimeData()->hasFormat(DragMime) && AcceptDrag && AcceptDrag())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragListBox::dragMoveEvent(QDragMoveEvent* event) {
    // The format is checked only on entry. Here only the source and the window's answer are
    // checked again, since that answer may change while the drag moves.
    if (event->source() == this && AcceptDrag && AcceptDrag())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragListBox::dropEvent(QDropEvent* event) {
    // The move itself happens when the drag ends, wherever it ended.
    event->acceptProposedAction();
}

// The edit takes the name itself and the label takes the name plus "Label", so a lookup by the
// name finds the edit. The caller still has to place Box in a layout.
LabeledEdit MakeLabeledEdit(QWidget* parent, const char* name, const QString& caption) {
    LabeledEdit result;
    result.Box = new QWidget(parent);
    auto* layout = new QVBoxLayout(result.Box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    result.Label = new QLabel(caption, result.Box);
    result.Label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    result.Edit = new QLineEdit(result.Box);
    result.Edit->setObjectName(QString::fromLatin1(name));
    SetBuddy(result.Label, result.Edit);
    layout->addWidget(result.Label);
    layout->addWidget(result.Edit);
    return result;
}

void KeepTypedText(QComboBox* combo) {
    // The combo box updates its text in its own handlers of these model signals, which run
    // before these (connected later); with no current item it leaves the text alone.
    auto saved = std::make_shared<QString>();
    // Both lambdas share one saved string through the shared_ptr, which lives as long as the
    // connections that hold it.
    const auto save = [combo, saved] { *saved = combo->currentText(); };
    const auto restore = [combo, saved] {
        // This first clears any item the model change made current, then sets the text back only
        // when it differs.
        if (combo->currentIndex() != -1) combo->setCurrentIndex(-1);
        if (combo->currentText() != *saved) combo->setEditText(*saved);
    };
    QAbstractItemModel* model = combo->model();
    // combo is the context object, so every one of these connections ends when the combo is
    // destroyed.
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, combo, save);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, combo, save);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, combo, save);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, combo, save);
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, combo, save);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, restore);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, restore);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, combo, restore);
    QObject::connect(model, &QAbstractItemModel::modelReset, combo, restore);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, combo, restore);
}

// The validator is parented to the edit and deleted with it; it replaces any validator set before.
void AcceptSingleLine(QLineEdit* edit) { edit->setValidator(new SingleLineValidator(edit)); }

void SetBuddy(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    QString name = label->text();
    // Mnemonic ampersands are left out of the accessible name: "&Users " gives "Users".
    name.remove(QLatin1Char('&'));
    control->setAccessibleName(name.trimmed());
}

void LayOutListTab(QWidget* tab, QVBoxLayout* entries, QPushButton* add, QPushButton* remove, QLabel* note,
                   QLabel* listLabel, QWidget* list) {
    // The grid becomes tab's layout, so tab must have no layout yet.
    auto* grid = new QGridLayout(tab);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(14);
    note->setWordWrap(true);
    entries->addSpacing(8);
    entries->addWidget(add);
    entries->addWidget(remove);
    entries->addSpacing(12);
    entries->addWidget(note);
    entries->addStretch(1);
    // entries spans both rows of column 0, beside the list's label and the list.
    grid->addLayout(entries, 0, 0, 2, 1);
    SetBuddy(listLabel, list);
    grid->addWidget(listLabel, 0, 1);
    grid->addWidget(list, 1, 1);
    // Equal column stretch splits the spare width evenly, and the stretch on row 1 gives the spare
    // height to the list.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
}

}  // namespace quill::builder
