#include "pgsql.h"

#include <QHash>

#include "pgconnection.h"
#include "schema.h"
#include "sqltext.h"

#include <QSet>

#include <vector>

namespace store::pg {

namespace {

// Short local names for the quoting helpers from sqltext.h, used throughout the translator.
QString quoted(const QString& name) { return quotedName(name); }
QString literal(const QString& text) { return textLiteral(text); }

// ---- statement text -----------------------------------------------------

struct Token {
    // Space covers whitespace and both comment forms, so rendering keeps them. Ident and Str keep
    // their quotes in the text. Blob holds only the hex digits of x'..'. Param is ? or ?NNN. Op is
    // any other single character or one of the listed two-character operators.
    enum Kind { Space, Word, Ident, Str, Blob, Param, Number, Op, Open, Close, Comma };
    Kind kind;
    QString text;
};

// Letters, digits, underscore, dollar and every non-ASCII character continue a word. A leading
// digit is taken by the Number branch first, because that branch is tested before this one.
bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() > 127; }

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // A quoted run ending at the first unpaired close character.
    auto quotedRun = [&](QChar close) {
        // i sits on the opening quote. A doubled close character is an escaped one, so 'it''s' is
        // a single run. An unterminated run extends to the end of the text.
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    while (i < n) {
        const QChar c = s[i];
        qsizetype j = i + 1;
        Token::Kind kind = Token::Op;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace())
                ++j;
            kind = Token::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // A -- comment runs up to, but not including, its newline; the newline starts the next
            // Space token.
            j = s.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            kind = Token::Space;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            j = s.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            kind = Token::Space;
        } else if (c == QLatin1Char('\'')) {
            j = quotedRun(QLatin1Char('\''));
            kind = Token::Str;
        } else if (c == QLatin1Char('"')) {
            j = quotedRun(QLatin1Char('"'));
            kind = Token::Ident;
        } else if (c == QLatin1Char('`') || c == QLatin1Char('[')) {
            // The file's other identifier quotes become the standard one.
            const QChar close = c == QLatin1Char('`') ? QLatin1Char('`') : QLatin1Char(']');
            // The run ends at the first close character, with no doubling. The inner text is
            // requoted through quotedName, so rendering emits the server's identifier quoting.
            j = s.indexOf(close, i + 1);
            j = j < 0 ? n : j + 1;
            out.push_back({Token::Ident, quoted(s.mid(i + 1, j - i - 2))});
            i = j;
            continue;
        } else if ((c == QLatin1Char('x') || c == QLatin1Char('X')) && i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
            // i is moved onto the quote so quotedRun starts there. The token keeps only the
            // digits: X'0aFF' gives Blob "0aFF".
            ++i;
            j = quotedRun(QLatin1Char('\''));
            out.push_back({Token::Blob, s.mid(i + 1, j - i - 2)});
            i = j;
            continue;
        } else if (c == QLatin1Char('?')) {
            // "?12" is one Param token; a bare "?" has text "?".
            while (j < n && s[j].isDigit())
                ++j;
            kind = Token::Param;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            // Digits and dots are taken first. An exponent is taken only when a digit follows the
            // e and its optional sign: "1e5" is one Number, while "1e" gives Number "1" followed
            // by Word "e".
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            kind = Token::Number;
        } else if (wordChar(c)) {
            while (j < n && wordChar(s[j]))
                ++j;
            kind = Token::Word;
        } else if (c == QLatin1Char('(')) {
            kind = Token::Open;
        } else if (c == QLatin1Char(')')) {
            kind = Token::Close;
        } else if (c == QLatin1Char(',')) {
            kind = Token::Comma;
        } else if (i + 1 < n) {
            static const QStringList pairs = {QStringLiteral("||"), QStringLiteral("<>"), QStringLiteral("<="),
                                              QStringLiteral(">="), QStringLiteral("=="), QStringLiteral("!="),
                                              QStringLiteral("<<"), QStringLiteral(">>")};
            if (pairs.contains(s.mid(i, 2)))
                j = i + 2;
        }
        out.push_back({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

bool isWord(const Token& t, const char* upper)
{
    // upper is compared case-insensitively, so "select" matches "SELECT".
    return t.kind == Token::Word && t.text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}

// The catalogue of the current schema in the shape of the file's
// sqlite_master (type, name, tbl_name, sql); the primary keys of the hidden
// row ids are no index of the file's.
const char* const catalogue =
    "(SELECT CASE c.relkind WHEN 'i' THEN 'index' ELSE 'table' END AS type, c.relname::text AS name, "
    "COALESCE(t.relname, c.relname)::text AS tbl_name, 0 AS rootpage, "
    "CASE WHEN c.relkind = 'i' THEN pg_get_indexdef(c.oid) END AS sql "
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "LEFT JOIN pg_index i ON i.indexrelid = c.oid LEFT JOIN pg_class t ON t.oid = i.indrelid "
    "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'i') AND NOT COALESCE(i.indisprimary, false)) "
    "AS sqlite_master";

// Owns the token vector; each pass changes it in place. Order matters: rewriteWords turns
// SQLITE_MASTER into the catalogue subquery before expandStars looks for table names.
// numericTruths and nameSubqueries append text to Close tokens but keep their kind, so match still
// pairs those parentheses.
class Translator {
public:
    explicit Translator(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    QString run()
    {
        if (QString pragma; answerPragma(&pragma))
            return pragma;
        numberParams();
        rewriteWords();
        numericTruths();
        nameSubqueries();
        expandStars();
        return render(0, t_.size(), true);
    }

private:
    // next gives the index of the next non-space token after i, or end when there is none. first
    // accepts b itself unless b is a space. prev gives size_t(-1) when nothing non-space comes
    // before i.
    size_t next(size_t i, size_t end) const
    {
        for (++i; i < end; ++i)
            if (t_[i].kind != Token::Space)
                return i;
        return end;
    }
    size_t first(size_t b, size_t end) const { return t_[b].kind == Token::Space ? next(b, end) : b; }
    size_t prev(size_t i) const
    {
        while (i > 0)
            if (t_[--i].kind != Token::Space)
                return i;
        return size_t(-1);
    }
    // The index of the parenthesis closing the one at open (or the end).
    size_t match(size_t open) const
    {
        // The search runs to the end of the whole vector, not a caller's range; an unbalanced
        // parenthesis yields t_.size().
        int depth = 0;
        for (size_t i = open; i < t_.size(); ++i) {
            if (t_[i].kind == Token::Open)
                ++depth;
            else if (t_[i].kind == Token::Close && --depth == 0)
                return i;
        }
        return t_.size();
    }
    // Top-level commas of (b, e) split it into ranges.
    std::vector<std::pair<size_t, size_t>> split(size_t b, size_t e) const
    {
        // Nested parentheses are skipped whole. The result always holds at least one range,
        // possibly empty: "a, f(b, c)" gives two ranges.
        std::vector<std::pair<size_t, size_t>> parts;
        size_t start = b;
        for (size_t i = b; i < e; ++i) {
            if (t_[i].kind == Token::Open)
                i = match(i);
            else if (t_[i].kind == Token::Comma) {
                parts.push_back({start, i});
                start = i + 1;
            }
        }
        parts.push_back({start, e});
        return parts;
    }

    // PRAGMA table_info(t) answered from the server's catalogue, without the
    // hidden row id; quick_check and integrity_check answer ok; other
    // pragmas are the file's own and pass unchanged (the server refuses them).
    bool answerPragma(QString* out) const
    {
        const size_t p = first(0, t_.size());
        if (p >= t_.size() || !isWord(t_[p], "PRAGMA"))
            return false;
        const size_t w = next(p, t_.size());
        if (w < t_.size() && (isWord(t_[w], "QUICK_CHECK") || isWord(t_[w], "INTEGRITY_CHECK"))) {
            // The file's check of its own pages: the server keeps its pages
            // itself and reports damage on the statement that meets it.
            *out = QStringLiteral("SELECT 'ok'::text AS %1").arg(t_[w].text.toLower());
            return true;
        }
        const size_t open = next(w, t_.size());
        const size_t name = next(open, t_.size());
        if (w >= t_.size() || !isWord(t_[w], "TABLE_INFO") || open >= t_.size() || t_[open].kind != Token::Open
            || name >= t_.size())
            return false;
        QString table = t_[name].text;
        // Strips the quotes and undoubles the quote character: "a""b" becomes a"b, and 'x' becomes
        // x.
        if (t_[name].kind == Token::Ident || t_[name].kind == Token::Str)
            table = table.mid(1, table.size() - 2).replace(table.left(1) + table.left(1), table.left(1));
        *out = QStringLiteral("SELECT (row_number() OVER (ORDER BY a.attnum) - 1)::int AS cid, a.attname::text AS name, "
                              "format_type(a.atttypid, a.atttypmod) AS type, (a.attnotnull)::int AS notnull, "
                              "NULL::text AS dflt_value, 0 AS pk "
                              "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                              "JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = current_schema() AND c.relname = %1 AND a.attnum > 0 "
                              "AND NOT a.attisdropped AND a.attname <> %2 ORDER BY a.attnum")
                   .arg(literal(table), literal(QString::fromLatin1(rowIdColumn)));
        return true;
    }

    void numberParams()
    {
        // "?, ?5, ?" becomes $1, $5, $6: a plain ? counts on from the last number, whether that
        // number was given or counted.
        int n = 0;
        for (Token& t : t_)
            if (t.kind == Token::Param) {
                // ?NNN keeps its number, a plain ? takes the next one.
                n = t.text.size() > 1 ? t.text.mid(1).toInt() : n + 1;
                t.text = QLatin1Char('$') + QString::number(n);
            }
    }

    void rewriteWords()
    {
        // Built once per process from schema::tables(); it holds each column name that contains an
        // upper-case letter.
        static const QSet<QString> upperColumns = [] {
            QSet<QString> names;
            for (const schema::Table& table : schema::tables())
                for (const QString& c : table.columns)
                    if (c != c.toLower())
                        names << c;
            return names;
        }();
        for (size_t i = 0; i < t_.size(); ++i) {
            Token& t = t_[i];
            if (t.kind == Token::Blob) {
                // X'0aff' becomes '\x0aff'::bytea. The Blob becomes a Str token, so later passes
                // treat it as an ordinary literal.
                t = {Token::Str, QStringLiteral("'\\x%1'::bytea").arg(t.text)};
            } else if (t.kind == Token::Op && t.text == QLatin1String("==")) {
                t.text = QStringLiteral("=");
            } else if (t.kind == Token::Word) {
                if (isWord(t, "_ROWID_") || isWord(t, "ROWID"))
                    t = {Token::Ident, quoted(QString::fromLatin1(rowIdColumn))};
                else if (isWord(t, "IFNULL"))
                    t.text = QStringLiteral("COALESCE");
                else if (isWord(t, "SQLITE_MASTER") || isWord(t, "SQLITE_SCHEMA"))
                    t = {Token::Ident, QString::fromLatin1(catalogue)};
                else if (upperColumns.contains(t.text))
                    // The server folds bare names to lower case; the file's
                    // mixed-case column names keep their case quoted.
                    t = {Token::Ident, quoted(t.text)};
                else if (t.text != t.text.toLower()) {
                    // A mixed-case alias after AS keeps its case as the file
                    // reports it (not a type name in CAST).
                    const size_t a = prev(i);
                    // For example, SELECT count(*) AS Total FROM t gives "Total", whereas the type
                    // name in CAST(x AS Integer) is left bare because inCast sees it.
                    const size_t z = next(i, t_.size());
                    const bool ends = z >= t_.size() || t_[z].kind == Token::Comma || t_[z].kind == Token::Close
                                      || (t_[z].kind == Token::Op && t_[z].text == QLatin1String(";"))
                                      || isWord(t_[z], "FROM") || isWord(t_[z], "WHERE") || isWord(t_[z], "ORDER")
                                      || isWord(t_[z], "GROUP") || isWord(t_[z], "LIMIT") || isWord(t_[z], "UNION");
                    if (a != size_t(-1) && isWord(t_[a], "AS") && ends && !inCast(a))
                        t = {Token::Ident, quoted(t.text)};
                }
            }
        }
    }

    // A parenthesised comparison joined to text with || reads 1 or 0 in
    // the file; the server would write true or false.
    void numericTruths()
    {
        for (size_t i = 0; i < t_.size(); ++i) {
            if (t_[i].kind != Token::Open)
                continue;
            const size_t close = match(i);
            if (close >= t_.size())
                continue;
            // A group that is itself a comparison, not a call's arguments
            // nor a subquery.
            const size_t callee = i > 0 ? prev(i) : size_t(-1);
            // A word other than AND, OR, NOT or SELECT before the parenthesis means a call such as
            // max(a = b), and clause words like WHERE also skip the group here.
            if (callee != size_t(-1) && t_[callee].kind == Token::Word && !isWord(t_[callee], "AND")
                && !isWord(t_[callee], "OR") && !isWord(t_[callee], "NOT") && !isWord(t_[callee], "SELECT"))
                continue;
            const size_t head = next(i, close);
            if (head < close && isWord(t_[head], "SELECT"))
                continue;
            bool truth = false;
            // Only the group's own level is searched: an operator inside a nested parenthesis does
            // not count.
            for (size_t k = i + 1; k < close && !truth; ++k) {
                if (t_[k].kind == Token::Open)
                    k = match(k);
                else if (t_[k].kind == Token::Op)
                    truth = QStringList{QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<"),
                                        QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")}
                                .contains(t_[k].text);
                else
                    truth = isWord(t_[k], "IS") || isWord(t_[k], "LIKE") || isWord(t_[k], "IN") || isWord(t_[k], "BETWEEN");
            }
            if (!truth)
                continue;
            auto concat = [this](size_t k) {
                return k < t_.size() && t_[k].kind == Token::Op && t_[k].text == QLatin1String("||");
            };
            // ('x' || (a = b)) gets (a = b)::int, so the concatenation reads 'x1' or 'x0'. Only
            // the Close token's text changes.
            if (concat(next(close, t_.size())) || (i > 0 && prev(i) != size_t(-1) && concat(prev(i))))
                t_[close].text = QStringLiteral(")::int");
        }
    }

    // A subquery in FROM needs a name on the server; the file's may go
    // without one.
    void nameSubqueries()
    {
        // Counts across the statement so each added name is unique: __from1, __from2 and so on.
        int named = 0;
        for (size_t i = 0; i < t_.size(); ++i) {
            if (!isWord(t_[i], "FROM") && !isWord(t_[i], "JOIN"))
                continue;
            const size_t open = next(i, t_.size());
            if (open >= t_.size() || t_[open].kind != Token::Open)
                continue;
            const size_t head = next(open, t_.size());
            if (head >= t_.size() || !isWord(t_[head], "SELECT"))
                continue;
            const size_t close = match(open);
            if (close >= t_.size())
                continue;
            const size_t after = next(close, t_.size());
            // An alias is present when AS follows, or when a word or quoted name follows that is
            // not one of these clause keywords. For example, FROM (SELECT 1) WHERE ... gets ") AS
            // __from1".
            const bool alias = after < t_.size()
                               && (isWord(t_[after], "AS")
                                   || ((t_[after].kind == Token::Word || t_[after].kind == Token::Ident)
                                       && !isWord(t_[after], "WHERE") && !isWord(t_[after], "GROUP")
                                       && !isWord(t_[after], "ORDER") && !isWord(t_[after], "LIMIT")
                                       && !isWord(t_[after], "UNION") && !isWord(t_[after], "JOIN")
                                       && !isWord(t_[after], "LEFT") && !isWord(t_[after], "INNER")
                                       && !isWord(t_[after], "CROSS") && !isWord(t_[after], "ON")
                                       && !isWord(t_[after], "HAVING") && !isWord(t_[after], "EXCEPT")
                                       && !isWord(t_[after], "INTERSECT")));
            if (!alias)
                t_[close].text += QStringLiteral(" AS __from%1").arg(++named);
        }
    }

    bool inCast(size_t i) const
    {
        // Walks back to the innermost open parenthesis around i, skipping complete groups on the
        // way. The result is true when CAST directly precedes that parenthesis.
        int depth = 0;
        while (i > 0) {
            --i;
            if (t_[i].kind == Token::Close)
                ++depth;
            else if (t_[i].kind == Token::Open && depth-- == 0) {
                const size_t w = prev(i);
                return w != size_t(-1) && isWord(t_[w], "CAST");
            }
        }
        return false;
    }

    // SELECT * on one table of ours lists that table's columns, so the
    // hidden row id stays hidden as it is in the file.
    void expandStars()
    {
        for (size_t i = 0; i < t_.size(); ++i) {
            if (!isWord(t_[i], "SELECT"))
                continue;
            // The FROM of this select at its own level.
            size_t from = t_.size();
            // Looks for the FROM at this select's own level. The search stops at a closing
            // parenthesis or at another SELECT, for example after UNION.
            for (size_t j = i + 1; j < t_.size(); ++j) {
                if (t_[j].kind == Token::Open)
                    j = match(j);
                else if (t_[j].kind == Token::Close || isWord(t_[j], "SELECT"))
                    break;
                else if (isWord(t_[j], "FROM")) {
                    from = j;
                    break;
                }
            }
            // With no FROM, from is t_.size() and next returns the same, so the select is left
            // alone.
            const size_t table = next(from, t_.size());
            if (table >= t_.size())
                continue;
            QString name = t_[table].text;
            if (t_[table].kind == Token::Ident)
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            else if (t_[table].kind != Token::Word)
                continue;
            const size_t after = next(table, t_.size());
            // Only a single table without AS, a comma or a join is expanded. Other forms keep
            // their star.
            if (after < t_.size() && (t_[after].kind == Token::Comma || isWord(t_[after], "JOIN") || isWord(t_[after], "AS")
                                      || isWord(t_[after], "NATURAL") || isWord(t_[after], "LEFT")
                                      || isWord(t_[after], "INNER") || isWord(t_[after], "CROSS")))
                continue;
            // serverTables() and serverColumns() give the server's tables and their columns; a
            // name not listed there keeps its star.
            if (!serverTables().contains(name))
                continue;
            QStringList cols;
            for (const QString& c : serverColumns(name))
                cols << quoted(c);
            // Stars inside parentheses, such as count(*), are skipped whole.
            for (size_t j = i + 1; j < from; ++j) {
                if (t_[j].kind == Token::Open) {
                    j = match(j);
                    continue;
                }
                if (t_[j].kind != Token::Op || t_[j].text != QLatin1String("*"))
                    continue;
                const size_t before = prev(j);
                const size_t behind = next(j, t_.size());
                // Only a bare item is replaced: a star after SELECT, DISTINCT or a comma, and
                // followed by a comma or the FROM. For example, SELECT * FROM orders lists the
                // quoted columns of orders, while t.* stays, since an Op comes before it.
                const bool item = (isWord(t_[before], "SELECT") || isWord(t_[before], "DISTINCT")
                                   || t_[before].kind == Token::Comma)
                                  && (behind == from || t_[behind].kind == Token::Comma);
                if (item)
                    t_[j] = {Token::Ident, cols.join(QStringLiteral(", "))};
            }
        }
    }

    static bool intType(const QString& type)
    {
        // Whitespace is normalised and case ignored: only INTEGER, INT and BIGINT count, so
        // "integer " matches.
        const QString u = type.simplified().toUpper();
        return u == QLatin1String("INTEGER") || u == QLatin1String("INT") || u == QLatin1String("BIGINT");
    }

    QString text(size_t b, size_t e) const
    {
        // Raw token text without any rewrite; used only to read a CAST's type name.
        QString s;
        for (size_t i = b; i < e; ++i)
            s += t_[i].text;
        return s;
    }

    // The text of (b, e) with the structural rewrites applied.
    QString render(size_t b, size_t e, bool statement)
    {
        QString out;
        // statement is true only for the outermost call; argument ranges are rendered with false,
        // so INSERT OR IGNORE is handled once. escapeAfter is the index of a LIKE pattern token
        // that gets ESCAPE ''. returning is where ON CONFLICT was placed ahead of RETURNING.
        size_t escapeAfter = size_t(-1);
        bool onConflictNothing = false;
        size_t returning = size_t(-1);
        for (size_t i = b; i < e; ++i) {
            const Token& t = t_[i];
            if (t.kind == Token::Word) {
                const size_t open = next(i, e);
                const bool call = open < e && t_[open].kind == Token::Open;
                if (call && isWord(t, "CAST")) {
                    const size_t close = match(open);
                    size_t as = close;
                    // Finds the AS at the top level of the CAST's parentheses, so an AS inside a
                    // nested call is not taken.
                    for (size_t j = open + 1; j < close; ++j) {
                        if (t_[j].kind == Token::Open)
                            j = match(j);
                        else if (isWord(t_[j], "AS")) {
                            as = j;
                            break;
                        }
                    }
                    if (as < close && intType(text(as + 1, close))) {
                        // The file's CAST to INTEGER takes the leading
                        // whole number of a text and 0 when there is none;
                        // the server's would fail the statement.
                        const QString x = QStringLiteral("(") + render(open + 1, as, false).trimmed() + QStringLiteral(")");
                        // CAST(' 42abc' AS INTEGER) gives 42. 'abc' matches nothing and gives 0. A
                        // text of 20 nines is clamped to 9223372036854775807. NULL stays NULL.
                        // '3.7' gives 3, because only the leading digits are read.
                        out += QStringLiteral("(CASE WHEN CAST(%1 AS text) IS NULL THEN NULL ELSE CAST(GREATEST(LEAST(CAST(COALESCE("
                                              "substring(CAST(%1 AS text) FROM '^\\s*([-+]?[0-9]+)'), '0') AS numeric), "
                                              "9223372036854775807), -9223372036854775808) AS bigint) END)")
                                   .arg(x);
                        i = close;
                        continue;
                    }
                }
                if (call && isWord(t, "GROUP_CONCAT")) {
                    // The file's list of a group's values; ',' between them
                    // unless told.
                    const size_t close = match(open);
                    // split always returns a range, so args[0] exists. For example,
                    // group_concat(name) becomes string_agg(CAST(name AS text), ',').
                    const auto args = split(open + 1, close);
                    const QString x = render(args[0].first, args[0].second, false).trimmed();
                    const QString sep = args.size() > 1 ? render(args[1].first, args[1].second, false).trimmed()
                                                        : QStringLiteral("','");
                    out += QStringLiteral("string_agg(CAST(%1 AS text), %2)").arg(x, sep);
                    i = close;
                    continue;
                }
                if (call && isWord(t, "HEX")) {
                    // Upper-case hex digits of a blob, as the file writes them.
                    const size_t close = match(open);
                    // encode gives lower-case digits, and upper matches the file's form, e.g.
                    // 0AFF.
                    out += QStringLiteral("upper(encode(%1, 'hex'))").arg(render(open + 1, close, false).trimmed());
                    i = close;
                    continue;
                }
                if (call && (isWord(t, "SUBSTR") || isWord(t, "SUBSTRING"))) {
                    const size_t close = match(open);
                    const auto args = split(open + 1, close);
                    if (args.size() == 2 || args.size() == 3) {
                        const size_t minus = first(args[1].first, args[1].second);
                        const size_t num = next(minus, args[1].second);
                        // Only a literal "-N" as the whole start argument is rewritten; any other
                        // start is rendered unchanged.
                        if (minus < args[1].second && t_[minus].kind == Token::Op && t_[minus].text == QLatin1String("-")
                            && num < args[1].second && t_[num].kind == Token::Number
                            && next(num, args[1].second) == args[1].second) {
                            // A negative start counts from the end in the file.
                            const QString x = render(args[0].first, args[0].second, false).trimmed();
                            if (args.size() == 2)
                                out += QStringLiteral("right(%1, %2)").arg(x, t_[num].text);
                            else
                                out += QStringLiteral("substr(%1, length(%1) - %2 + 1, %3)")
                                           .arg(x, t_[num].text, render(args[2].first, args[2].second, false).trimmed());
                            i = close;
                            continue;
                        }
                    }
                }
                if (isWord(t, "LIKE")) {
                    // The file's LIKE ignores the case of ASCII letters and
                    // knows no escape character.
                    out += QStringLiteral("ILIKE");
                    const size_t operand = next(i, e);
                    const size_t after = next(operand, e);
                    // A single-token pattern (a parameter, string, quoted name, or a bare word
                    // that is no call) with no ESCAPE of its own gets ESCAPE '' after it. For
                    // example, name LIKE ?1 becomes name ILIKE $1 ESCAPE '', which turns off the
                    // server's backslash escape.
                    if (operand < e
                        && (t_[operand].kind == Token::Param || t_[operand].kind == Token::Str
                            || t_[operand].kind == Token::Ident
                            || (t_[operand].kind == Token::Word && (after >= e || t_[after].kind != Token::Open)))
                        && (after >= e || !isWord(t_[after], "ESCAPE")))
                        escapeAfter = operand;
                    // ILIKE stands in for the LIKE token; the pattern is emitted on a later
                    // iteration, and ESCAPE is added once it has been emitted.
                    continue;
                }
                if (isWord(t, "ORDER")) {
                    const size_t by = next(i, e);
                    if (by < e && isWord(t_[by], "BY")) {
                        size_t end = by + 1;
                        // The clause ends at its own level: at a closing parenthesis, LIMIT,
                        // OFFSET, a set operator, RETURNING or ';'.
                        for (; end < e; ++end) {
                            const Token& u = t_[end];
                            if (u.kind == Token::Open)
                                end = match(end);
                            else if (u.kind == Token::Close || isWord(u, "LIMIT") || isWord(u, "OFFSET")
                                     || isWord(u, "UNION") || isWord(u, "EXCEPT") || isWord(u, "INTERSECT")
                                     || isWord(u, "RETURNING") || (u.kind == Token::Op && u.text == QLatin1String(";")))
                                break;
                        }
                        QStringList items;
                        for (const auto& [ib, ie] : split(by + 1, end)) {
                            QString item = render(ib, ie, false);
                            bool desc = false, nulls = false;
                            for (size_t k = ib; k < ie; ++k) {
                                if (isWord(t_[k], "DESC"))
                                    desc = true;
                                if (isWord(t_[k], "NULLS"))
                                    nulls = true;
                            }
                            // The file sorts NULL below every value.
                            if (!nulls)
                                item = item.trimmed() + (desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"));
                            items << item;
                        }
                        out += QStringLiteral("ORDER BY ") + items.join(QStringLiteral(", "));
                        if (end < e)
                            out += QLatin1Char(' ');
                        // The loop's ++i resumes on the token that ended the clause.
                        i = end - 1;
                        continue;
                    }
                }
                if (isWord(t, "LIMIT")) {
                    const size_t a = next(i, e);
                    size_t b2 = next(a, e);
                    // LIMIT -1, or any negative number, becomes LIMIT ALL.
                    if (a < e && t_[a].kind == Token::Op && t_[a].text == QLatin1String("-") && b2 < e
                        && t_[b2].kind == Token::Number) {
                        // A negative limit is none.
                        out += QStringLiteral("LIMIT ALL");
                        i = b2;
                        continue;
                    }
                    const size_t c = next(b2, e);
                    // LIMIT 10, 20 becomes LIMIT 20 OFFSET 10. Each part must be a single token.
                    if (a < e && b2 < e && t_[b2].kind == Token::Comma && c < e) {
                        // LIMIT offset, count
                        out += QStringLiteral("LIMIT %1 OFFSET %2").arg(t_[c].text, t_[a].text);
                        i = c;
                        continue;
                    }
                }
                if (statement && isWord(t, "INSERT")) {
                    const size_t o = next(i, e);
                    const size_t w = next(o, e);
                    // The tokens OR and IGNORE are dropped, and the insert is marked to get ON
                    // CONFLICT DO NOTHING.
                    if (o < e && isWord(t_[o], "OR") && w < e && isWord(t_[w], "IGNORE")) {
                        out += QStringLiteral("INSERT");
                        onConflictNothing = true;
                        i = w;
                        continue;
                    }
                }
                if (statement && onConflictNothing && isWord(t, "RETURNING") && returning == size_t(-1)) {
                    // The server wants the conflict clause ahead of RETURNING; the space before
                    // RETURNING is already in out.
                    out += QStringLiteral("ON CONFLICT DO NOTHING ");
                    returning = i;
                }
            }
            out += t.text;
            if (i == escapeAfter)
                out += QStringLiteral(" ESCAPE ''");
        }
        // With no RETURNING, the clause goes at the end, before a trailing semicolon: "INSERT OR
        // IGNORE INTO t VALUES (?);" becomes "INSERT INTO t VALUES ($1) ON CONFLICT DO NOTHING;".
        if (statement && onConflictNothing && returning == size_t(-1)) {
            out = out.trimmed();
            const bool semicolon = out.endsWith(QLatin1Char(';'));
            if (semicolon)
                out.chop(1);
            out += QStringLiteral(" ON CONFLICT DO NOTHING");
            if (semicolon)
                out += QLatin1Char(';');
        }
        return out;
    }

    std::vector<Token> t_;
};

} // namespace

QString translate(const QString& sqliteText)
{
    // The translation depends on the text alone, and the desks run the same
    // few hundred statements again and again: each is translated once per
    // thread (a text with values written into it may fill the table, which
    // then starts again).
    thread_local QHash<QString, QString> done;
    // thread_local means each thread has its own table, so lookups need no lock.
    if (const auto it = done.constFind(sqliteText); it != done.cend())
        return it.value();
    // The cache holds at most 2048 texts and is emptied whole when it is full.
    if (done.size() >= 2048)
        done.clear();
    QString translated = Translator(tokenize(sqliteText)).run();
    done.insert(sqliteText, translated);
    return translated;
}

} // namespace store::pg
