// The question's pictures in the content, and the picture view overlay.

#include "lib/questionTools.h"
#include "lib/questionToolsOverlay.h"
#include "platform/native/native.h"
#include "platform/native/webview.h"
#include "platform/widgets/button.h"

namespace vastelo::questionTools {

using namespace platform;
using namespace detail;

namespace {

/// The resource file of a picture, by the same search for every kind.
std::optional<QString> pictureFile(Context &ctx, const QString &name, PictureKind kind)
{
    return findPicture(name, kind, isDesktop(ctx), loadSharedPictures(),
                       [](const QString &path) { return Image::exists(path); });
}

/// The file's picture at its shown size, or nothing when it has no width or height.
std::optional<QSizeF> shownSize(const QString &file, const PictureBox &box, double r)
{
    const QSizeF size = fitPicture(Image::naturalSize(file), box, r);
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace

double detail::placeQuestionPicture(Context &ctx, const QString &file, const QString &name,
                                    Group *parent, double y, bool first)
{
    const double r = aspect(ctx);
    const std::optional<QSizeF> size = shownSize(file, kQuestionPictureBox, r);
    if (!size)
        return y;
    const PicturePlace place = placePicture(y, size->height(), first, r);
    Image *image = Image::create(parent, file, 160, place.top, size->width(), size->height());
    if (!image)
        return y;
    image->setAnchor(0.5, 0);
    image->setObjectName(QStringLiteral("picture:") + name);

    // An invisible button over the picture opens the view; a drag goes to the scroll view.
    ButtonOptions o;
    o.width = size->width();
    o.height = size->height();
    o.onRelease = [&ctx, file](const TouchEvent &) { showPictureView(ctx, file); };
    new Button(parent, 160, place.top + size->height() / 2, o);
    return place.next;
}

double loadQuestionImage(Context &ctx, const QString &name, PictureKind kind, Group *parent,
                         double y, bool first)
{
    const std::optional<QString> file = pictureFile(ctx, name, kind);
    return file ? placeQuestionPicture(ctx, *file, name, parent, y, first) : y;
}

double addQuestionPicture(Context &ctx, const Question &q, Group *parent, double y, bool first)
{
    return loadQuestionImage(ctx, pictureName(q.N, PictureKind::Question), PictureKind::Question,
                             parent, y, first);
}

double addMainPicture(Context &ctx, const Question &q, Group *parent, double y, bool first)
{
    return loadQuestionImage(ctx, pictureName(q.N, PictureKind::Main), PictureKind::Main, parent,
                             y, first);
}

double addOptionPicture(Context &ctx, const Question &q, QChar letter, Group *parent,
                        double rowTop, double rowHeight, bool hasText, double left)
{
    const QString name = pictureName(q.N, PictureKind::Option, letter);
    const std::optional<QString> file = pictureFile(ctx, name, PictureKind::Option);
    if (!file)
        return rowHeight;
    const double r = aspect(ctx);
    const std::optional<QSizeF> size = shownSize(*file, kOptionPictureBox, r);
    if (!size)
        return rowHeight;
    const OptionPicturePlace place =
        placeOptionPicture(size->height(), rowTop, rowHeight, hasText, r);
    Image *image = Image::create(parent, *file, left, place.top, size->width(), size->height());
    if (!image)
        return rowHeight;
    image->setAnchor(0, 0);
    image->setObjectName(QStringLiteral("picture:") + name);
    return place.rowHeight;
}

void showPictureView(Context &ctx, const QString &path)
{
    closeOverlay(ctx);
    Group *overlay = openOverlay(ctx, QStringLiteral("pictureView"));
    const double top = ctx.g.topBgY0;
    const double buttonTop = 480 - ctx.g.bottomHeight - 50;
    WebView *view = ctx.native.newWebView(QRectF(0, top, 320, buttonTop - top));
    bindWebView(overlay, view);
    view->loadResource(path);
    closeButton(ctx, overlay, buttonTop + 25, 50, [&ctx] { closeOverlay(ctx); });
}

} // namespace vastelo::questionTools
