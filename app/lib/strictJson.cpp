#include "lib/strictJson.h"

#include <string>

namespace {

// A cursor over the text; every reader returns false at the first byte that breaks the
// grammar and leaves the cursor anywhere.
class Cursor {
public:
    explicit Cursor(const QByteArray &text)
        : m_p(reinterpret_cast<const unsigned char *>(text.constData())), m_end(m_p + text.size())
    {}

    bool atEnd() const { return m_p == m_end; }
    int peek() const { return m_p == m_end ? -1 : *m_p; }
    void next() { ++m_p; }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool take(char c)
    {
        if (peek() != static_cast<unsigned char>(c))
            return false;
        ++m_p;
        return true;
    }

    bool literal(const char *word)
    {
        for (; *word; ++word)
            if (!take(*word))
                return false;
        return true;
    }

    bool number()
    {
        take('-');
        if (take('0')) {
            // A leading zero stands alone.
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }

    // A string, the cursor on its opening quote.
    bool string()
    {
        if (!take('"'))
            return false;
        for (;;) {
            const int b = peek();
            if (b < 0 || b < 0x20)
                return false;
            next();
            if (b == '"')
                return true;
            if (b == '\\') {
                if (!escape())
                    return false;
            } else if (b >= 0x80 && !utf8Tail(b)) {
                return false;
            }
        }
    }

    // A member's name and its colon, the cursor on the name's opening quote.
    bool memberName()
    {
        if (!string())
            return false;
        skipSpace();
        if (!take(':'))
            return false;
        skipSpace();
        return true;
    }

private:
    bool digits()
    {
        const unsigned char *start = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p != start;
    }

    bool escape()
    {
        const int c = peek();
        next();
        switch (c) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u':
            for (int i = 0; i < 4; ++i) {
                const int h = peek();
                const bool hex =
                    (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
                if (!hex)
                    return false;
                next();
            }
            return true;
        default:
            return false;
        }
    }

    bool continuation(int low = 0x80, int high = 0xbf)
    {
        const int c = peek();
        if (c < low || c > high)
            return false;
        next();
        return true;
    }

    // The bytes after a lead byte `b` of a multi-byte UTF-8 sequence: shortest forms only,
    // no surrogates, nothing above U+10FFFF.
    bool utf8Tail(int b)
    {
        if (b >= 0xc2 && b <= 0xdf)
            return continuation();
        if (b == 0xe0)
            return continuation(0xa0, 0xbf) && continuation();
        if ((b >= 0xe1 && b <= 0xec) || b == 0xee || b == 0xef)
            return continuation() && continuation();
        if (b == 0xed)
            return continuation(0x80, 0x9f) && continuation();
        if (b == 0xf0)
            return continuation(0x90, 0xbf) && continuation() && continuation();
        if (b >= 0xf1 && b <= 0xf3)
            return continuation() && continuation() && continuation();
        if (b == 0xf4)
            return continuation(0x80, 0x8f) && continuation() && continuation();
        return false;
    }

    const unsigned char *m_p;
    const unsigned char *m_end;
};

} // namespace

bool isStrictJson(const QByteArray &text, int maxDepth)
{
    Cursor c(text);
    // The open containers, innermost last: '[' or '{'. The loop reads one value per turn and
    // then whatever closes or continues the containers around it.
    std::string open;
    c.skipSpace();
    for (;;) {
        // A value.
        const int first = c.peek();
        bool scalar = true;
        if (first == '[' || first == '{') {
            if (int(open.size()) >= maxDepth)
                return false;
            c.next();
            c.skipSpace();
            if (c.take(first == '[' ? ']' : '}')) {
                // An empty container is a whole value.
            } else {
                open.push_back(char(first));
                if (first == '{' && !c.memberName())
                    return false;
                scalar = false;
            }
        } else if (first == '"') {
            if (!c.string())
                return false;
        } else if (first == '-' || (first >= '0' && first <= '9')) {
            if (!c.number())
                return false;
        } else if (first == 't') {
            if (!c.literal("true"))
                return false;
        } else if (first == 'f') {
            if (!c.literal("false"))
                return false;
        } else if (first == 'n') {
            if (!c.literal("null"))
                return false;
        } else {
            return false;
        }
        if (!scalar)
            continue;

        // After a value: close containers, or continue the innermost one.
        for (;;) {
            c.skipSpace();
            if (open.empty())
                return c.atEnd();
            const char inner = open.back();
            if (c.take(inner == '[' ? ']' : '}')) {
                open.pop_back();
                continue;
            }
            if (!c.take(','))
                return false;
            c.skipSpace();
            if (inner == '{' && !c.memberName())
                return false;
            break;
        }
    }
}
