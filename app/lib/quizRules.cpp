#include "lib/quizRules.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace vastelo::quizRules {

namespace {

constexpr double kTitleWidth = 230;
constexpr int kTitleSteps = 20;
constexpr int kTitleBreakStep = 13;
constexpr double kSwipeDistance = 40;
constexpr double kSwipeTimeMs = 500;
constexpr double kSwipeDrift = 20;
constexpr double kEdgeLeft = 20, kEdgeRight = 300;

bool onlySpaces(const QString &s, int minCount, int maxCount)
{
    if (s.size() < minCount || s.size() > maxCount)
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

/// Character i of `from` maps to character i of `to`.
QHash<QChar, QChar> charTable(const QString &from, const QString &to)
{
    Q_ASSERT(from.size() == to.size());
    QHash<QChar, QChar> m;
    for (int i = 0; i < from.size(); ++i)
        m.insert(from[i], to[i]);
    return m;
}

} // namespace

QString quizTitle(const QString &select0, const QString &select1, const QString &select2)
{
    QString title;
    if (select0 == QStringLiteral("自訂題庫"))
        title = select2;
    else if (select1.toUtf8().size() > 65)
        title = select2 + QLatin1Char('\n') + select1;
    else
        title = select2 + QLatin1Char(' ') + select1;
    return title.replace(QStringLiteral("年考古題"), QStringLiteral("-"));
}

QString withExplanationCount(const QString &title, const std::vector<Question> &quizArray)
{
    const auto k = std::count_if(quizArray.begin(), quizArray.end(),
                                 [](const Question &q) { return q.Link && !q.Link->isEmpty(); });
    return k > 0 ? title + QStringLiteral("(%1)").arg(k) : title;
}

FittedTitle fitQuizTitle(const QString &title, const MeasureText &widthOf, double width)
{
    FittedTitle f{title, 14};
    for (int step = 1; step <= kTitleSteps; ++step) {
        if (widthOf(f.text, f.size) <= width)
            continue;
        f.size -= 0.5;
        const int space = f.text.indexOf(QLatin1Char(' '));
        if (step >= kTitleBreakStep && space >= 0 && widthOf(f.text, f.size) > width) {
            f.text[space] = QLatin1Char('\n');
            f.size += 1;
        }
    }
    return f;
}

double titleWidthBeside(double counterLeft, double centre)
{
    constexpr double kCounterGap = 6;
    return std::clamp(2 * (counterLeft - kCounterGap - centre), 0.0, kTitleWidth);
}

QString counterText(int position, int count)
{
    return QStringLiteral("%1/%2").arg(position).arg(count);
}

MoveResult resolveMove(Move move, int position, int count)
{
    using K = MoveResult::Kind;
    const auto show = [](int p) { return MoveResult{K::Show, p}; };
    switch (move) {
    case Move::Next:
        return position >= count ? MoveResult{K::LastNotice, position} : show(position + 1);
    case Move::Previous:
        return position <= 1 ? MoveResult{K::FirstNotice, position} : show(position - 1);
    case Move::Next20:
        return position >= count ? MoveResult{K::Nothing, position}
                                 : show(std::min(position + 20, count));
    case Move::Previous20:
        return position <= 1 ? MoveResult{K::Nothing, position} : show(std::max(position - 20, 1));
    case Move::First:
        return position == 1 ? MoveResult{K::Nothing, position} : show(1);
    case Move::Last:
        return position == count ? MoveResult{K::Nothing, position} : show(count);
    case Move::SwipeNext:
        return position >= count ? MoveResult{K::EndPrompt, position} : show(position + 1);
    case Move::SwipePrevious:
        return position <= 1 ? MoveResult{K::Nothing, position} : show(position - 1);
    }
    return {};
}

NavDimming navDimming(int position, int count)
{
    return {position <= 1, position >= count};
}

void SwipeTracker::begin(double x, double y, double timeMs)
{
    if (m_active && x == m_x && y == m_y) {
        m_time = std::min(m_time, timeMs);
        return;
    }
    m_active = true;
    m_done = false;
    m_x = x;
    m_y = y;
    m_time = timeMs;
}

Swipe SwipeTracker::move(double x, double y, double timeMs)
{
    if (!m_active || m_done)
        return Swipe::None;
    if (m_edgeRule && (m_x <= kEdgeLeft || m_x > kEdgeRight))
        return Swipe::None;
    const double dx = x - m_x;
    if (timeMs - m_time > kSwipeTimeMs || std::abs(y - m_y) >= kSwipeDrift ||
        std::abs(dx) <= kSwipeDistance)
        return Swipe::None;
    m_done = true;
    return dx < 0 ? Swipe::Leftwards : Swipe::Rightwards;
}

double labelSizeFromKey(std::optional<double> key)
{
    return key && *key != 0 ? *key : 16.5;
}

double smallerLabelSize(double size)
{
    return size > 8 ? size - 0.8 : size;
}

double largerLabelSize(double size)
{
    return size < 25 ? size + 0.8 : size;
}

bool showsPassage(const std::optional<QString> &QQ)
{
    return QQ && !QQ->isEmpty() && !onlySpaces(*QQ, 1, 7);
}

bool passageLeavesTopGap(const std::optional<QString> &QQ)
{
    return QQ && onlySpaces(*QQ, 1, 4);
}

bool spaceAfterQuestion(const QString &Q)
{
    return !Q.isEmpty() && !onlySpaces(Q, 1, 2);
}

bool scrollsToTop(const std::optional<QString> &previous, const std::optional<QString> &next)
{
    if (!previous || !next)
        return true;
    return *previous != *next || next->isEmpty();
}

double optionRowHeight(double r, int optionCount, double textHeight)
{
    const double base = optionCount == 2 ? 49.2 : 41;
    const double h = r > 1 ? base * std::sqrt(r) : base * r;
    return std::max(h, textHeight + 16);
}

QString displayLabel(int index)
{
    return QStringLiteral("(%1)").arg(QChar(QLatin1Char('A').unicode() + index));
}

QString scriptMarks(const QString &text)
{
    if (!text.contains(QLatin1Char('^')) && !text.contains(QLatin1Char('&')))
        return text;
    static const QHash<QChar, QChar> raised =
        charTable(QStringLiteral("0123456789+＋-−－=().abcdefghijklmnoprstuvwxyz"),
                  QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹⁺⁺⁻⁻⁻⁼⁽⁾·ᵃᵇᶜᵈᵉᶠᵍʰⁱʲᵏˡᵐⁿᵒᵖʳˢᵗᵘᵛʷˣʸᶻ"));
    static const QHash<QChar, QChar> lowered =
        charTable(QStringLiteral("0123456789+＋-−－=()"), QStringLiteral("₀₁₂₃₄₅₆₇₈₉₊₊₋₋₋₌₍₎"));
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QHash<QChar, QChar> *table = c == QLatin1Char('^')   ? &raised
                                           : c == QLatin1Char('&') ? &lowered
                                                                   : nullptr;
        if (table && i + 1 < text.size()) {
            if (auto it = table->constFind(text[i + 1]); it != table->constEnd()) {
                out += *it;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool isEnglishBook(const QString &select0, const QString &select1)
{
    if (select1.contains(QStringLiteral("與英文")) || select1.contains(QStringLiteral("與英語")))
        return false;
    return select1 == QStringLiteral("外國語（英語）") || select1 == QStringLiteral("英文") ||
           select0 == QStringLiteral("英文") || select1.contains(QStringLiteral("英文")) ||
           select1.contains(QStringLiteral("英語"));
}

bool englishModeFor(bool englishBook, const Question &q)
{
    return englishBook || (q.EN && *q.EN == QStringLiteral("1"));
}

OptionTap optionTap(AnswerKind kind, bool answered, bool englishMode, const QString &optionText)
{
    if (kind != AnswerKind::Single && kind != AnswerKind::Multiple)
        return OptionTap::Nothing;
    if (!answered)
        return kind == AnswerKind::Single ? OptionTap::Answer : OptionTap::Toggle;
    return englishMode && !optionText.isEmpty() ? OptionTap::LookUp : OptionTap::Nothing;
}

QString lookUpText(AnswerKind kind, const QString &optionText)
{
    if (kind != AnswerKind::Multiple)
        return optionText;
    return QString::fromUtf8(optionText.toUtf8().mid(3));
}

void toggleSelection(std::vector<int> &selection, int index)
{
    const auto it = std::lower_bound(selection.begin(), selection.end(), index);
    if (it != selection.end() && *it == index)
        selection.erase(it);
    else
        selection.insert(it, index);
}

double roomBelowTools(bool writtenAnswer, double answerHeight)
{
    return writtenAnswer ? 220 + answerHeight : 150;
}

std::optional<DesktopKey> desktopKey(int key)
{
    using K = DesktopKey::Kind;
    switch (key) {
    case Qt::Key_Left:
        return DesktopKey{K::Move, Move::Previous};
    case Qt::Key_Right:
        return DesktopKey{K::Move, Move::Next};
    case Qt::Key_PageUp:
        return DesktopKey{K::Move, Move::Previous20};
    case Qt::Key_PageDown:
        return DesktopKey{K::Move, Move::Next20};
    case Qt::Key_Home:
        return DesktopKey{K::Move, Move::First};
    case Qt::Key_End:
        return DesktopKey{K::Move, Move::Last};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return DesktopKey{K::Submit};
    default:
        break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_F)
        return DesktopKey{K::Option, Move::Next, key - Qt::Key_A + 1};
    if (key >= Qt::Key_1 && key <= Qt::Key_6)
        return DesktopKey{K::Option, Move::Next, key - Qt::Key_1 + 1};
    return std::nullopt;
}

} // namespace vastelo::quizRules
