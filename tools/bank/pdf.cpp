// The PDF side of reading a paper: poppler's C++ library gives each page's text in its visual
// layout, one printed line a text line.
#include "paper.h"

#include <QFile>
#include <memory>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

namespace bank {

namespace {

// CJK fonts draw many ideographs with the glyph of the Kangxi radical of the same shape, so a
// PDF's text map often names the radical (U+2F2F "⼯") where the paper has the ideograph
// ("工"), and the supplement's radicals likewise ("⺟" for "母"). Papers hold no radicals as
// such; each that has one is read as its ideograph.
QString withIdeographs(QString text)
{
    for (QChar &c : text)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FD5) {
            const QString unified = QString(c).normalized(QString::NormalizationForm_KC);
            if (unified.size() == 1)
                c = unified.front();
        }
    return text;
}

void quiet(const std::string &, void *) {}

} // namespace

std::optional<QStringList> pdfPages(const QString &path, QString &error)
{
    // Damaged files make poppler talk on the standard error; the caller reports the failure.
    poppler::set_debug_error_function(quiet, nullptr);
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    if (!document) {
        error = QStringLiteral("not a readable PDF");
        return std::nullopt;
    }
    if (document->is_locked()) {
        error = QStringLiteral("the PDF is locked with a password");
        return std::nullopt;
    }
    QStringList pages;
    bool anyText = false;
    for (int i = 0; i < document->pages(); ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) {
            error = QStringLiteral("page %1 cannot be read").arg(i + 1);
            return std::nullopt;
        }
        const poppler::ustring text = page->text(poppler::rectf(), poppler::page::physical_layout);
        const QString s = withIdeographs(QString::fromUtf16(
            reinterpret_cast<const char16_t *>(text.data()), qsizetype(text.size())));
        anyText = anyText || !s.trimmed().isEmpty();
        pages << s;
    }
    if (!anyText) {
        error = QStringLiteral("the PDF holds no text (a scanned paper must be typed or run "
                               "through text recognition first)");
        return std::nullopt;
    }
    return pages;
}

} // namespace bank
