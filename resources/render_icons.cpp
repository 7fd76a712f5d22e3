// Renders the program's icon from its SVG source into the sizes a desktop
// wants: the hicolor theme's PNG sizes and the window icon file (ICO with
// PNG-compressed entries).
//
//   korvi_render_icons ICON.svg ICON_NAME HICOLOR_DIR ICO_FILE
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>
#include <map>
#include <vector>

namespace {

QImage render(QSvgRenderer &svg, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray png_bytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void put16(QByteArray &out, quint16 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&v), 2);
}

void put32(QByteArray &out, quint32 v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&v), 4);
}

// ICONDIR, one ICONDIRENTRY per image, then the PNG files; a width or
// height of 256 is written as 0.
QByteArray ico_file(const std::vector<QByteArray> &pngs, const std::vector<int> &sizes) {
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<quint16>(pngs.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        const char side = static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);
        out.append(side).append(side).append('\0').append('\0');
        put16(out, 1);   // colour planes
        put16(out, 32);  // bits per pixel
        put32(out, static_cast<quint32>(pngs[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(pngs[i].size());
    }
    for (const auto &png : pngs) out.append(png);
    return out;
}

bool write_file(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: korvi_render_icons ICON.svg ICON_NAME HICOLOR_DIR ICO_FILE\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "korvi_render_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QDir hicolor(QString::fromLocal8Bit(argv[3]));
    // Each size rendered once: the ICO's entries are among the theme's sizes.
    std::map<int, QByteArray> pngs;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        pngs[size] = png_bytes(render(svg, size));
        const QString path = hicolor.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name));
        if (!write_file(path, pngs[size])) {
            std::fprintf(stderr, "korvi_render_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const std::vector<int> ico_sizes{16, 24, 32, 48, 64, 256};
    std::vector<QByteArray> ico_pngs;
    for (int size : ico_sizes) ico_pngs.push_back(pngs.at(size));
    if (!write_file(QString::fromLocal8Bit(argv[4]), ico_file(ico_pngs, ico_sizes))) {
        std::fprintf(stderr, "korvi_render_icons: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
