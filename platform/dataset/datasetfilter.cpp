/*
 * Turns a filter text into a list of terms with a small recursive-descent parser. FilterParser
 * keeps one cursor into the text. parse() calls term() for each term, and term() reads the field,
 * the operator and the quoted value in that order; each helper moves the cursor past what it
 * consumed. Every syntax error goes through fail(), which throws a DataSetError that quotes the
 * text and a 1-based position.
 */
#include "platform/dataset/dataset_p.h"

// Filter texts: terms "[Field] op 'value'" joined by AND, op one of =, >=, <=.
// Values are always quoted; an inner quote is written twice. A bare field
// name without brackets is accepted as well. Anything else is an error, so a
// mistyped filter never silently shows the wrong rows.

namespace DataSetInternal {

namespace {

    class FilterParser
    {
    public:
        explicit FilterParser(const QString &text)
            : m_text(text)
        {
        }

        QList<FilterTerm> parse()
        {
            QList<FilterTerm> terms;
            skipSpace();
            // Empty or whitespace-only text gives no terms, which means no filtering.
            if (atEnd())
                return terms;
            terms.append(term());
            for (;;) {
                skipSpace();
                if (atEnd())
                    break;
                // AND matches in any letter case; anything else between terms is an error.
                if (!keyword(QStringLiteral("AND")))
                    fail(QStringLiteral("expected AND or the end of the filter"));
                skipSpace();
                terms.append(term());
            }
            return terms;
        }

    private:
        FilterTerm term()
        {
            FilterTerm t;
            t.field = fieldName();
            skipSpace();
            t.op = op();
            skipSpace();
            t.value = quoted();
            return t;
        }

        QString fieldName()
        {
            if (atEnd())
                fail(QStringLiteral("expected a field name"));
            if (peek() == u'[') {
                // start is the first character after '[', so an error on the bracket reports start
                // - 1.
                const int start = ++m_pos;
                while (!atEnd() && peek() != u']')
                    ++m_pos;
                if (atEnd())
                    fail(QStringLiteral("missing ] after the field name"), start - 1);
                // Spaces inside the brackets are dropped: "[ Price ]" gives "Price", and "[  ]" is
                // rejected as empty.
                const QString name = m_text.mid(start, m_pos - start).trimmed();
                ++m_pos;
                if (name.isEmpty())
                    fail(QStringLiteral("empty field name"), start - 1);
                return name;
            }
            const int start = m_pos;
            // A bare name stops at the first character that is not a letter, digit or underscore,
            // so "Price>='5'" splits cleanly.
            while (!atEnd() && (peek().isLetterOrNumber() || peek() == u'_'))
                ++m_pos;
            if (m_pos == start)
                fail(QStringLiteral("expected a field name"));
            return m_text.mid(start, m_pos - start);
        }

        FilterOp op()
        {
            // mid() returns a shorter string near the end instead of reading past it, so no bounds
            // check is needed here.
            if (m_text.mid(m_pos, 2) == QLatin1String(">=")) {
                m_pos += 2;
                return FilterOp::GreaterEqual;
            }
            if (m_text.mid(m_pos, 2) == QLatin1String("<=")) {
                m_pos += 2;
                return FilterOp::LessEqual;
            }
            if (!atEnd() && peek() == u'=') {
                ++m_pos;
                return FilterOp::Equal;
            }
            // fail() never returns, so no value is needed after it.
            fail(QStringLiteral("expected =, >= or <="));
        }

        QString quoted()
        {
            if (atEnd() || peek() != u'\'')
                fail(QStringLiteral("expected a value in single quotes"));
            const int open = m_pos++;
            QString value;
            for (;;) {
                if (atEnd())
                    fail(QStringLiteral("missing closing quote"), open);
                const QChar c = m_text.at(m_pos++);
                // A doubled quote is a literal quote: 'O''Brien' reads as O'Brien, and the single
                // quote that follows closes the value.
                if (c == u'\'') {
                    if (!atEnd() && peek() == u'\'') {
                        value.append(c);
                        ++m_pos;
                        continue;
                    }
                    return value;
                }
                value.append(c);
            }
        }

        bool keyword(const QString &word)
        {
            if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
                return false;
            const int after = m_pos + word.size();
            // AND must be followed by space, '[' or the end: "ANDY" is not taken as AND, while
            // "AND[Price]" is.
            if (after < m_text.size() && !m_text.at(after).isSpace() && m_text.at(after) != u'[')
                return false;
            m_pos = after;
            return true;
        }

        [[noreturn]] void fail(const QString &what, int at = -1)
        {
            // Position is 1-based; without an explicit at, the cursor where parsing stopped is
            // reported.
            throw DataSetError(QStringLiteral("Filter \"%1\" does not parse: %2 at position %3")
                                   .arg(m_text, what)
                                   .arg((at < 0 ? m_pos : at) + 1));
        }

        void skipSpace()
        {
            while (!atEnd() && peek().isSpace())
                ++m_pos;
        }
        bool atEnd() const { return m_pos >= m_text.size(); }
        QChar peek() const { return m_text.at(m_pos); }

        // Only a reference is held, so the text must outlive the parser; parseFilter() uses the
        // parser within a single expression.
        const QString &m_text;
        int m_pos = 0;
    };

} // namespace

QList<FilterTerm> parseFilter(const QString &text)
{
    return FilterParser(text).parse();
}

} // namespace DataSetInternal
