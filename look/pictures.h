#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <memory>

namespace look {

// A PNG as ARGB32, or RGB32 when the file has no alpha; null when damaged.
// Qt's own reader would first open every image format plugin installed.
QImage decodePng(const QByteArray& data);

// The program icon with its 16, 32 and 48 pixel images.
QIcon programIcon();
// The icon's 48 x 48 image alone.
QPixmap emblem();
// 128 x 128, steel blue on an opaque black square; alpha is only 0 or 255.
QPixmap largeEmblem();

// The three progress clips, frames laid side by side in one strip. clip()
// reads only the file's header; the pixels are decoded by load(), so making
// the progress windows at start-up costs next to nothing.
enum class Clip { CopyFile, CopyFiles, DeleteFile };

struct ClipStrip {
    QString source; // the PNG the strip is read from
    QImage strip;   // frames side by side, left to right; null until loaded
    int frames = 0; // number of frames in the strip
    int rate = 15;  // frames per second
    QSize frame;    // size of one frame
    QSize frameSize() const { return frame; }
    bool isValid() const { return frames > 0 && !frame.isEmpty(); }
    // Decodes the strip once; false when the file is missing or damaged.
    bool load();
};
ClipStrip clip(Clip which);
// Any strip written by the asset generator (frame count and rate in its text).
ClipStrip clipFromFile(const QString& path);

// libjpeg, called directly. Both return an empty result on a damaged file.
struct JpegHeader {
    QSize size;
    int components = 0;
    bool progressive = false;
    bool valid() const { return !size.isEmpty(); }
};
JpegHeader readJpegHeader(const QByteArray& data);
QImage decodeJpeg(const QByteArray& data);

// The background picture. Only the header is read when it is made; the
// pixels are decoded when first asked for, top to bottom and only as far down
// as asked, and then kept, so every window that shows the picture shares one
// decoded copy and the small splash does not wait for the whole picture.
// UI thread only.
class Background {
public:
    // The program's picture from the resources.
    Background();
    explicit Background(QByteArray jpeg);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // The one instance every window shares, owned by the application object.
    static Background& shared();

    QSize size() const { return m_header.size; }
    // The whole picture, or one whose first `rows` rows are decoded; the
    // rows below are not to be drawn yet. Null when the file is damaged.
    const QImage& image();
    const QImage& image(int rows);
    bool isDecoded() const { return m_started; }
    int decodedRows() const { return m_rows; }
    int decodeCount() const { return m_decodeCount; }

private:
    struct Decoder;
    void fail();

    QByteArray m_jpeg;
    JpegHeader m_header;
    QImage m_image;
    std::unique_ptr<Decoder> m_decoder;
    bool m_started = false;
    int m_rows = 0;
    int m_decodeCount = 0;
};

// The bottom-most control of a window: the picture at its natural size from
// the top-left corner, cut off at the edges, the window's colour beyond. It
// follows its parent's size so it always fills the client area.
class BackgroundPicture : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundPicture(QWidget* parent, Background& picture = Background::shared());

    Background& picture() const { return m_picture; }
    QSize sizeHint() const override { return m_picture.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Background& m_picture;
};

} // namespace look
