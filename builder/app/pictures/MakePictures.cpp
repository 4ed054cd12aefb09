// Draws the builder's pictures once; the output files are kept in this folder.
// Build the target quill_make_pictures and run it with this folder as its argument.

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>
#include <cstdio>
#include <functional>

namespace {

// Paints the builder's toolbar glyphs, two icons and a logo with QPainter and writes them out as
// hand-encoded files: 24-bit BMPs, 16-colour ICOs and a PNG. Bmp24 and IconEntry16 write
// little-endian headers through Put16 and Put32 and store pixel rows bottom-up, each padded to a
// multiple of 4 bytes. IconEntry16 maps each pixel to the nearest of the 16 palette colours and
// builds the transparency mask from alpha. main draws, encodes and saves each picture, and keeps
// going after a failed save. It returns 1 if any save failed and 2 on a wrong argument count.
const QColor Face(0xE8, 0xED, 0xF3);  // the skin's button face: the glyphs' background
const QColor Ink(0x2F, 0x4A, 0x6E);
const QColor Accent(0x3C, 0x8D, 0x5A);

// Low byte first, so 0x4D42 goes out as 0x42 then 0x4D, the BMP signature.
void Put16(QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
void Put32(QByteArray& out, quint32 v) { Put16(out, quint16(v & 0xFFFF)); Put16(out, quint16(v >> 16)); }

// A 24-bit bottom-up BMP file.
QByteArray Bmp24(const QImage& source) {
    // RGB32 gives pixel() plain colours, and any alpha is dropped because the file has none.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Three bytes per pixel, rounded up to 4: a 25-pixel row is 75 bytes and pads to 76.
    const int stride = (image.width() * 3 + 3) & ~3;
    QByteArray out;
    Put16(out, 0x4D42);
    // The 54 bytes are the 14-byte file header plus the 40-byte info header, which is also the
    // pixel data offset written two fields later.
    Put32(out, quint32(54 + stride * image.height()));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, quint32(image.width()));
    // A positive height marks the rows as bottom-up, which is why the loop below starts at the
    // last row.
    Put32(out, quint32(image.height()));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, quint32(stride * image.height()));
    // 2835 pixels per metre is about 72 dots per inch, for both axes.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        out.append(row);
    }
    return out;
}

// The 16 colours of the standard palette.
const std::array<QRgb, 16> Vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                  0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Weighted squared RGB distance with weights 3, 4 and 2, and the strict comparison keeps the
// lowest index on ties. The largest possible distance is 255² × 9 = 585225, well below the
// starting value. Pure white scores 0 against entry 15.
int Nearest(QRgb p) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int dr = qRed(p) - qRed(Vga[std::size_t(i)]);
        const int dg = qGreen(p) - qGreen(Vga[std::size_t(i)]);
        const int db = qBlue(p) - qBlue(Vga[std::size_t(i)]);
        const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The image data of one 16-colour icon entry (header, palette, colour bits, mask bits).
QByteArray IconEntry16(const QImage& source) {
    // ARGB32 keeps alpha, which decides both the colour index and the mask bit.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Four bits per pixel, rounded up to whole 32-bit words: a width of 16 gives 8 bytes and a
    // width of 32 gives 16.
    const int colourStride = ((w * 4 + 31) / 32) * 4;
    // One bit per pixel, still padded to 4 bytes, so widths 16 and 32 both give 4 bytes.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    Put32(out, 40);
    Put32(out, quint32(w));
    // An icon entry's header counts the colour rows and the mask rows together, so the height is
    // doubled.
    Put32(out, quint32(h * 2));
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, quint32((colourStride + maskStride) * h));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 16);
    Put32(out, 0);
    // Each palette entry is stored as blue, green, red and a zero byte.
    for (const QRgb c : Vga) out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(colourStride, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            // Pixels with alpha below 128 take index 0, and the mask below marks them transparent.
            const int index = qAlpha(p) < 128 ? 0 : Nearest(p);
            // Two pixels per byte with even x in the high nibble: x = 0 fills bits 4 to 7 of byte
            // 0 and x = 1 fills bits 0 to 3.
            row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        out.append(row);
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(image.pixel(x, y)) < 128) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

QByteArray Ico16(const std::vector<QImage>& images) {
    QByteArray out;
    // ICO directory header: reserved 0, type 1 for icons, then the image count.
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, quint16(images.size()));
    std::vector<QByteArray> entries;
    for (const QImage& image : images) entries.push_back(IconEntry16(image));
    // The data starts after the 6-byte header and 16 bytes per directory entry, so two images
    // start at offset 38.
    quint32 offset = quint32(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Width and height take one byte each, followed by a colour count of 16 and a reserved
        // zero.
        out.append(char(images[i].width())).append(char(images[i].height())).append(char(16)).append('\0');
        // One plane at 4 bits per pixel, matching IconEntry16.
        Put16(out, 1);
        Put16(out, 4);
        Put32(out, quint32(entries[i].size()));
        Put32(out, offset);
        // The offsets accumulate, so the entries lie back to back in directory order, as appended
        // below.
        offset += quint32(entries[i].size());
    }
    for (const QByteArray& entry : entries) out.append(entry);
    return out;
}

QImage Canvas(int w, int h, const QColor& fill) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

QImage Glyph(const std::function<void(QPainter&)>& draw) {
    // BMP glyphs have no transparency, so the 25 × 25 canvas is filled with the button face colour
    // they are shown on.
    QImage image = Canvas(25, 25, Face);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

void Arrow(QPainter& p, bool left) {
    // The arrow points left. Mirroring with x → 25 − x points it right, so the tip (3, 12.5)
    // becomes (22, 12.5).
    QPolygonF shape({{3, 12.5}, {12, 4}, {12, 9}, {22, 9}, {22, 16}, {12, 16}, {12, 21}});
    if (!left)
        for (QPointF& point : shape) point.setX(25 - point.x());
    p.setPen(QPen(Ink.darker(130), 1));
    p.setBrush(QColor(0x4F, 0x86, 0xC6));
    p.drawPolygon(shape);
}

void Quill(QPainter& p, const QRectF& box, const QColor& vane, const QColor& shaft) {
    QPainterPath feather;
    // All coordinates are fractions of the box, so the same quill scales to the 16, 32 and logo
    // sizes.
    const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    feather.moveTo(x + 0.10 * w, y + 0.95 * h);
    feather.cubicTo(x + 0.20 * w, y + 0.45 * h, x + 0.55 * w, y + 0.05 * h, x + 0.95 * w, y + 0.03 * h);
    feather.cubicTo(x + 0.85 * w, y + 0.40 * h, x + 0.55 * w, y + 0.75 * h, x + 0.22 * w, y + 0.80 * h);
    feather.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(vane);
    p.drawPath(feather);
    // The shaft is at least 1 pixel wide: a 16-pixel icon's box is 12.8 wide, and 12.8 / 16 rounds
    // up to 1.
    p.setPen(QPen(shaft, std::max<qreal>(1.0, w / 16)));
    p.drawLine(QPointF(x + 0.05 * w, y + 0.99 * h), QPointF(x + 0.80 * w, y + 0.18 * h));
}

bool Save(const QString& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder + "/" + name);
    // An open failure or a short write reports the file name and returns false, and the caller
    // still attempts the remaining files.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// PNG keeps the alpha channel, so the logo's transparent background survives.
QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pictures folder>\n", argv[0]);
        // Exit code 2 marks a usage error, which keeps it apart from the 1 returned for a failed
        // write.
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Failures are folded into ok with &=, so every file is still attempted.
    bool ok = true;

    ok &= Save(folder, "tbBack.bmp", Bmp24(Glyph([](QPainter& p) { Arrow(p, true); })));
    ok &= Save(folder, "tbForward.bmp", Bmp24(Glyph([](QPainter& p) { Arrow(p, false); })));
    ok &= Save(folder, "tbRefresh.bmp", Bmp24(Glyph([](QPainter& p) {
        p.setPen(QPen(Accent, 3, Qt::SolidLine, Qt::FlatCap));
        // Qt arc angles are in sixteenths of a degree. This arc starts at 60° and spans 280°,
        // leaving an 80° gap where the arrowhead is drawn.
        p.drawArc(QRectF(5, 5, 15, 15), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawPolygon(QPolygonF({{13, 1.5}, {19.5, 5.5}, {13, 9.5}}));
    })));
    ok &= Save(folder, "tbStop.bmp", Bmp24(Glyph([](QPainter& p) {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            // Vertices at 22.5° + 45° × i on a radius of 10 about the centre give flat horizontal
            // and vertical edges.
            const double a = (22.5 + 45 * i) * std::numbers::pi / 180;
            octagon << QPointF(12.5 + 10 * std::cos(a), 12.5 + 10 * std::sin(a));
        }
        p.setPen(QPen(QColor(0x8E, 0x1B, 0x1B), 1));
        p.setBrush(QColor(0xD2, 0x3A, 0x3A));
        p.drawPolygon(octagon);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(16, 16));
        p.drawLine(QPointF(16, 9), QPointF(9, 16));
    })));
    ok &= Save(folder, "tbPrint.bmp", Bmp24(Glyph([](QPainter& p) {
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 3.5, 10, 7));
        p.setBrush(QColor(0x8A, 0x97, 0xA8));
        p.drawRoundedRect(QRectF(3.5, 9.5, 18, 8), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 14.5, 10, 7));
        p.setPen(QPen(Ink, 1));
        p.drawLine(QPointF(9, 17.5), QPointF(16, 17.5));
        p.drawLine(QPointF(9, 19.5), QPointF(14, 19.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawEllipse(QPointF(18.5, 12), 1, 1);
    })));
    ok &= Save(folder, "tbSearch.bmp", Bmp24(Glyph([](QPainter& p) {
        p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(0xCF, 0xE3, 0xF5));
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.setPen(QPen(QColor(0x8B, 0x5A, 0x2B), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
    })));
    ok &= Save(folder, "tbAbout.bmp", Bmp24(Glyph([](QPainter& p) {
        p.setPen(QPen(QColor(0x24, 0x5D, 0x9E), 1));
        p.setBrush(QColor(0x4F, 0x86, 0xC6));
        p.drawEllipse(QPointF(12.5, 12.5), 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12.5, 7.5), 1.8, 1.8);
        p.drawRoundedRect(QRectF(11, 10.5, 3, 9), 1, 1);
    })));
    ok &= Save(folder, "tbRegister.bmp", Bmp24(Glyph([](QPainter& p) {
        p.setPen(QPen(QColor(0x8E, 0x1B, 0x1B), 1));
        p.setBrush(QColor(0xC8, 0x4B, 0x31));
        p.drawPolygon(QPolygonF({{2.5, 12.5}, {12.5, 3}, {22.5, 12.5}}));
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(0xF3, 0xE3, 0xC3));
        p.drawRect(QRectF(5.5, 12.5, 14, 9));
        p.setBrush(QColor(0x8B, 0x5A, 0x2B));
        p.drawRect(QRectF(10.5, 15.5, 4, 6));
    })));

    // The window icon: a quill on a blue tile.
    auto windowIcon = [](int size) {
        QImage image = Canvas(size, size, Qt::transparent);
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        // The tile, vane and shaft colours are exact palette entries, so Nearest maps them
        // unchanged.
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRect(0, 0, size, size);
        Quill(p, QRectF(size * 0.12, size * 0.08, size * 0.8, size * 0.84), Qt::white, QColor(0xFF, 0xFF, 0x00));
        return image;
    };
    // Both sizes go into one ICO, one directory entry each.
    ok &= Save(folder, "quillbind.ico", Ico16({windowIcon(16), windowIcon(32)}));

    // The ebook's default icon: a closed book.
    {
        // Pixels left transparent get alpha 0 and become set mask bits in the icon.
        QImage image = Canvas(32, 32, Qt::transparent);
        QPainter p(&image);
        p.setPen(QPen(QColor(0x00, 0x00, 0x80), 1));
        p.setBrush(QColor(0x00, 0x00, 0xFF));
        p.drawRect(5, 3, 21, 25);
        p.setBrush(Qt::white);
        p.drawRect(8, 25, 18, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x00, 0x80));
        p.drawRect(5, 3, 3, 25);
        p.setBrush(QColor(0xFF, 0xFF, 0x00));
        p.drawRect(12, 9, 10, 2);
        p.drawRect(12, 13, 7, 2);
        ok &= Save(folder, "ebook.ico", Ico16({image}));
    }

    // The logo, 185 x 33.
    {
        QImage image = Canvas(185, 33, Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        Quill(p, QRectF(2, 2, 28, 29), QColor(0x4F, 0x86, 0xC6), Ink);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(24);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Ink);
        // The text box begins at x = 34, right of the quill's box (x 2 to 30), and its width of
        // 151 reaches the logo's right edge at 185.
        p.drawText(QRectF(34, 0, 151, 33), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Quillbind"));
        ok &= Save(folder, "logo.png", Png(image));
    }
    return ok ? 0 : 1;
}
