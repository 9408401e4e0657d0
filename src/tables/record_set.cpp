/*
 * Holds a table of typed values in memory, with a filter and a memory of changed cells. clsRsInMem
 * gathers the column definitions and makes the RecordSet; records are then added through AddNew,
 * SetField and Update, each value being converted to its field's type. The cells lie record after
 * record in one array, and view_ lists the numbers of the records that pass the filter. SetFilter
 * turns a text into a tree of nodes by way of Lexer and Parser, and Rebuild tests the records
 * against it. Refused input is thrown as a RecordSetError.
 */
#include "tables/record_set.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "model/conversions.h"
#include "model/fixed_string.h"
#include "platform/regional.h"
#include "platform/text1252.h"
#include "resources/string_table.h"
#include "tables/data_texts.h"

namespace pelmo {

// ---------------------------------------------------------------------------------------
// Values

double NumberOf(const FieldValue& v) {
    // The cases follow the order of the variant's types: 1 is int32_t, 2 float, 3 double and 4
    // text, with null at 0. Null and text that cannot be read count as 0, so a caller that must
    // tell them from a real zero has to check first, as NumberForField does.
    switch (v.index()) {
        case 1:
            return std::get<int32_t>(v);
        case 2:
            return std::get<float>(v);
        case 3:
            return std::get<double>(v);
        case 4: {
            double number = 0;
            return ReadTypedNumber(std::get<std::string>(v), number) ? number : 0;
        }
        default:
            return 0;
    }
}

std::string TextOf(const FieldValue& v) {
    switch (v.index()) {
        case 1:
            return std::to_string(std::get<int32_t>(v));
        case 2:
            return RegionalNumberText(std::get<float>(v), 7);
        case 3:
            return RegionalNumberText(std::get<double>(v), 15);
        case 4:
            return std::get<std::string>(v);
        default:
            return {};
    }
}

namespace {

// Since it never returns, the code after a check can rely on the condition tested.
[[noreturn]] void Refuse(int32_t id, std::initializer_list<std::string> args = {}) {
    throw RecordSetError(DataText(id, args));
}

// A number from a value for a numeric field: numbers as they are, text read as every number
// from a user is (ReadTypedNumber; blanks around it allowed).
double NumberForField(const FieldDef& field, const FieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        double v = 0;
        if (ReadTypedNumber(*text, v)) return v;
        // The text is parsed a second time just to choose the message: a number that is too large
        // is told apart from text that is no number.
        if (ParseTypedNumber(*text, v) == TypedNumberFault::kTooLarge) Refuse(2901, {*text, field.name});
        Refuse(2897, {field.name, "'" + *text + "'"});
    }
    return NumberOf(value);
}

}  // namespace

FieldValue ConvertToField(const FieldDef& field, const FieldValue& value) {
    // Null is settled before any conversion, because NumberOf would turn it into 0.
    if (IsNull(value)) {
        if (!field.nullable) Refuse(2900, {field.name});
        return value;
    }
    switch (field.type) {
        case kFieldInteger: {
            // A value already of the field's type is returned without a detour through double,
            // here and in the two cases below.
            if (const auto* i = std::get_if<int32_t>(&value)) return *i;
            const double v = NumberForField(field, value);
            int32_t whole = 0;
            if (!RoundToLong(v, whole)) Refuse(2901, {RegionalNumberText(v), field.name});
            return whole;
        }
        case kFieldSingle: {
            if (const auto* f = std::get_if<float>(&value)) return *f;
            const double v = NumberForField(field, value);
            // Checked before the cast, as converting a double outside the range of float is
            // undefined: 1E39 is refused.
            if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
                Refuse(2901, {RegionalNumberText(v), field.name});
            return float(v);
        }
        case kFieldDouble: {
            if (const auto* d = std::get_if<double>(&value)) return *d;
            const double v = NumberForField(field, value);
            if (!std::isfinite(v)) Refuse(2901, {RegionalNumberText(v), field.name});
            return v;
        }
        default:
            // Numbers put into a text field are stored as TextOf writes them, in the regional
            // form.
            return TextOf(value);
    }
}

// ---------------------------------------------------------------------------------------
// Criteria

struct RecordSet::Criteria {
    enum class Kind : uint8_t { kAnd, kOr, kCompare };
    enum class Op : uint8_t { kLess, kLessEqual, kEqual, kGreaterEqual, kGreater, kNotEqual, kLike };
    struct Node {
        Kind kind = Kind::kCompare;
        int32_t left = -1, right = -1;  // kAnd, kOr
        int32_t field = -1;             // kCompare
        Op op = Op::kEqual;
        bool nullValue = false;
        bool text = false;          // compare as text (the field holds text)
        std::string upper;          // the text value, upper-cased
        double number = 0;          // the numeric value
        float single = 0;           // the same at single precision (Single fields)
        bool beyondSingle = false;  // no Single holds the number: compared as a Double
    };
    // The tree is kept as a flat list whose nodes name their children by index. Parsing adds the
    // children first: for "A = 1 AND B = 2" the comparisons are nodes 0 and 1, and node 2 joins
    // them and becomes the root.
    std::vector<Node> nodes;
    int32_t root = -1;

    bool Passes(const std::vector<FieldValue>& values, std::size_t base, int32_t n) const;
};

namespace {

using Criteria = RecordSet::Criteria;

// One piece of the criteria text. The default kind kEnd marks the end, so a token left unfilled
// reads as the end of the text.
struct Token {
    enum Kind : uint8_t { kEnd, kName, kNumber, kText, kOp, kOpen, kClose } kind = kEnd;
    std::string text;          // the name, the text value (quotes removed), the number or operator as written
    std::size_t position = 0;  // 1-based
};

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (unsigned char)c >= 0x80;
}
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number with a point as decimal mark: [+|-] digits [. digits] [E [+|-] digits]; the
// length read, 0 when the text does not start with one.
std::size_t NumberLength(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // A sign or a point alone is not a number. The exponent below counts only when a digit follows
    // it: "-1.5E3" gives 6, while "2E" gives 1 and leaves the E to the next token.
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

// The value of a number as NumberLength found it; false beyond the range of a Double.
bool ReadNumber(std::string_view s, double& value) {
    std::string_view t = s;
    // from_chars does not accept a leading plus sign.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return std::isfinite(value);
    // from_chars wants a digit before the point.
    std::string padded(t);
    // The zero goes behind a minus sign, so "-.5" is tried as "-0.5".
    const std::size_t at = padded[0] == '-' ? 1 : 0;
    padded.insert(at, "0");
    const auto r2 = std::from_chars(padded.data(), padded.data() + padded.size(), value);
    return r2.ec == std::errc() && r2.ptr == padded.data() + padded.size() && std::isfinite(value);
}

// Cuts the criteria text into tokens, one for each call of Next. It views the text without copying
// it, so the text must outlive the lexer.
class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    Token Next() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
        Token t;
        // Set after the blanks are skipped, so that messages point at the token itself; at the end
        // of the text it is one past the last character.
        t.position = i_ + 1;
        if (i_ >= s_.size()) return t;
        const char c = s_[i_];
        if (c == '(' || c == ')') {
            t.kind = c == '(' ? Token::kOpen : Token::kClose;
            t.text = std::string(1, c);
            ++i_;
            return t;
        }
        if (c == '\'') {
            t.kind = Token::kText;
            std::size_t j = i_ + 1;
            while (true) {
                if (j >= s_.size()) Refuse(2894, {std::to_string(t.position)});
                if (s_[j] == '\'') {
                    // Two quotes in a row stand for one quote within the text: 'O''Neil' is read
                    // as O'Neil. A text still open at the end is refused with the position where
                    // it began.
                    if (j + 1 < s_.size() && s_[j + 1] == '\'') {
                        t.text += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                t.text += s_[j++];
            }
            i_ = j + 1;
            return t;
        }
        if (c == '[') {
            // Brackets allow a field name with blanks or signs in it; the name runs to the next
            // closing bracket, so it cannot contain one.
            const std::size_t close = s_.find(']', i_ + 1);
            if (close == std::string_view::npos) Refuse(2896);
            t.kind = Token::kName;
            t.text = std::string(s_.substr(i_ + 1, close - i_ - 1));
            i_ = close + 1;
            return t;
        }
        if (c == '<' || c == '>' || c == '=') {
            t.kind = Token::kOp;
            std::size_t n = 1;
            // Takes "<=", ">=" and "<>" as one operator. An equals sign stands alone, so "=<"
            // becomes two tokens and the parser refuses the second.
            if (i_ + 1 < s_.size() && (s_[i_ + 1] == '=' || (c == '<' && s_[i_ + 1] == '>')) && c != '=')
                n = 2;
            t.text = std::string(s_.substr(i_, n));
            i_ += n;
            return t;
        }
        // Tried before names and with the sign included, so "-5" is one number token and there is
        // no minus operator.
        if (const std::size_t n = NumberLength(s_.substr(i_))) {
            t.kind = Token::kNumber;
            t.text = std::string(s_.substr(i_, n));
            i_ += n;
            return t;
        }
        if (IsNameStart(c)) {
            std::size_t j = i_;
            while (j < s_.size() && IsNameChar(s_[j])) ++j;
            t.kind = Token::kName;
            t.text = std::string(s_.substr(i_, j - i_));
            i_ = j;
            return t;
        }
        // Anything else stands where a field, a value or a keyword belongs.
        t.kind = Token::kOp;
        t.text = std::string(1, c);
        ++i_;
        return t;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// Keywords reach the parser as ordinary names and are recognised here, in upper or lower case.
bool IsKeyword(const Token& t, const char* word) {
    return t.kind == Token::kName && EqualsNoCase(t.text, word);
}

// Reads the criteria by recursive descent with one token of look-ahead: Or calls And, And calls
// Factor, and Factor calls Comparison or, inside brackets, Or again. Each returns the index of the
// node it added last. The constructor reads the first token, so t_ is always the next one to be
// judged. Parse moves the finished tree out, so a parser serves for one text.
class Parser {
public:
    Parser(const RecordSet& records, std::string_view text) : records_(records), lexer_(text) { Advance(); }

    Criteria Parse() {
        c_.root = Or();
        // Whatever is left after a complete expression is an error; a surplus closing bracket gets
        // the bracket message, anything else its position.
        if (t_.kind == Token::kClose) Refuse(2896);
        if (t_.kind != Token::kEnd) Refuse(2895, {std::to_string(t_.position)});
        return std::move(c_);
    }

private:
    void Advance() {
        // Kept for messages: when the operator is missing or unknown, previous_ is the field name
        // in front of it.
        previous_ = t_;
        t_ = lexer_.Next();
    }
    int32_t Add(Criteria::Node n) {
        c_.nodes.push_back(std::move(n));
        return int32_t(c_.nodes.size() - 1);
    }
    int32_t Join(Criteria::Kind kind, int32_t left, int32_t right) {
        Criteria::Node n;
        n.kind = kind;
        n.left = left;
        n.right = right;
        return Add(std::move(n));
    }
    // And takes its operands first and so binds tighter: "A = 1 OR B = 2 AND C = 3" joins B with C
    // and then A with the result. Several ORs in a row group from the left.
    int32_t Or() {
        int32_t left = And();
        while (IsKeyword(t_, "OR")) {
            Advance();
            left = Join(Criteria::Kind::kOr, left, And());
        }
        return left;
    }
    int32_t And() {
        int32_t left = Factor();
        while (IsKeyword(t_, "AND")) {
            Advance();
            left = Join(Criteria::Kind::kAnd, left, Factor());
        }
        return left;
    }
    int32_t Factor() {
        if (t_.kind == Token::kOpen) {
            Advance();
            const int32_t inner = Or();
            if (t_.kind != Token::kClose) Refuse(2896);
            Advance();
            return inner;
        }
        return Comparison();
    }
    int32_t Comparison() {
        // A keyword where a field belongs is refused here, before the lookup could report it as an
        // unknown field.
        if (t_.kind != Token::kName || IsKeyword(t_, "AND") || IsKeyword(t_, "OR") || IsKeyword(t_, "LIKE") ||
            IsKeyword(t_, "NULL"))
            Refuse(2891, {std::to_string(t_.position)});
        Criteria::Node n;
        n.field = records_.FieldIndex(t_.text);
        if (n.field < 0) Refuse(2890, {t_.text});
        const FieldDef& field = records_.Field(n.field);
        const bool textField = field.type == kFieldText;
        Advance();
        if (IsKeyword(t_, "LIKE")) {
            n.op = Criteria::Op::kLike;
        } else if (t_.kind == Token::kOp) {
            static const std::pair<const char*, Criteria::Op> ops[] = {
                {"<", Criteria::Op::kLess},    {"<=", Criteria::Op::kLessEqual},
                {"=", Criteria::Op::kEqual},   {">=", Criteria::Op::kGreaterEqual},
                {">", Criteria::Op::kGreater}, {"<>", Criteria::Op::kNotEqual}};
            bool found = false;
            for (const auto& [text, op] : ops)
                if (t_.text == text) {
                    n.op = op;
                    found = true;
                }
            if (!found) Refuse(2892, {previous_.text});
        } else {
            Refuse(2892, {previous_.text});
        }
        // Copied before moving on, so that the message about a missing value can name the
        // operator.
        const Token opToken = t_;
        Advance();
        const Token value = t_;
        if (IsKeyword(value, "NULL")) {
            // Null has no order and no pattern, so just "=" and "<>" may be used with it.
            if (n.op != Criteria::Op::kEqual && n.op != Criteria::Op::kNotEqual) Refuse(2899);
            n.nullValue = true;
        } else if (value.kind == Token::kText || value.kind == Token::kNumber) {
            if (n.op == Criteria::Op::kLike && !textField) Refuse(2898, {field.name});
            if (textField) {
                n.text = true;
                // A text field is compared as text even against a number: 12 here means the text
                // "12". The value is upper-cased once, so the test of every record can ignore case
                // cheaply.
                n.upper = UCase(value.text);
            } else {
                // A number, or a text that holds one written with a point.
                std::string s = TrimBlanks(value.text);
                if (NumberLength(s) != s.size() || s.empty() || !ReadNumber(s, n.number))
                    Refuse(2897,
                           {field.name, value.kind == Token::kText ? "'" + value.text + "'" : value.text});
                // A Single field compares at single precision where a Single holds the value;
                // beyond one, as the number it is (every Single lies below 1E200).
                n.beyondSingle = !(std::fabs(n.number) <= double(FLT_MAX));
                // Stored at single precision because 0.1 as a float is about 0.10000000149;
                // compared as doubles, a Single cell holding 0.1 would not equal the 0.1 typed.
                // The 0 beyond the range is a filler that avoids an undefined cast, and Passes
                // then uses number instead.
                n.single = n.beyondSingle ? 0.0f : float(n.number);
            }
        } else {
            Refuse(2893, {opToken.text});
        }
        Advance();
        return Add(std::move(n));
    }

    const RecordSet& records_;
    Lexer lexer_;
    Token t_, previous_;
    Criteria c_;
};

// Wildcard match of upper-cased text against an upper-cased pattern ("%" and "*" any run).
bool Like(std::string_view text, std::string_view pattern) {
    // starP and starT remember the latest wildcard and where its run began in the text. Going back
    // to the latest one is enough, since an earlier wildcard could not make room for anything the
    // later one cannot.
    std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '%' || pattern[p] == '*')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the wildcard takes one more character and matching resumes behind it.
            // With "ABCBD" and "A%BD" the first B fits but C is not D, so the run grows to "B",
            // then to "BC", after which "BD" fits.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '%' || pattern[p] == '*')) ++p;
    // Wildcards left at the end match nothing, but any other pattern left over means the text was
    // too short.
    return p == pattern.size();
}

// Compares without regard to case and without copying: the first text is upper-cased byte by byte,
// the second must already be upper-cased. Bytes are taken as unsigned, so accented letters come
// after the plain ones. When one text begins with the other, the shorter comes first: "AB" is
// below "ABC".
int CompareUpper(std::string_view a, std::string_view upper) {
    const unsigned char* table = UpperCaseTable();
    const std::size_t n = std::min(a.size(), upper.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = table[(unsigned char)a[i]], y = (unsigned char)upper[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == upper.size() ? 0 : (a.size() < upper.size() ? -1 : 1);
}

template <class T>
int CompareNumbers(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Turns a comparison result of -1, 0 or 1 into the operator's answer. LIKE has no such result and
// is decided by Passes before it gets here.
bool Holds(Criteria::Op op, int cmp) {
    switch (op) {
        case Criteria::Op::kLess:
            return cmp < 0;
        case Criteria::Op::kLessEqual:
            return cmp <= 0;
        case Criteria::Op::kEqual:
            return cmp == 0;
        case Criteria::Op::kGreaterEqual:
            return cmp >= 0;
        case Criteria::Op::kGreater:
            return cmp > 0;
        case Criteria::Op::kNotEqual:
            return cmp != 0;
        default:
            return false;
    }
}

}  // namespace

// Evaluates the node n and, through recursion, its children for the record whose cells begin at
// base. The right side of an AND or OR is looked at only when the left one has not settled the
// answer.
bool Criteria::Passes(const std::vector<FieldValue>& values, std::size_t base, int32_t n) const {
    const Node& node = nodes[std::size_t(n)];
    if (node.kind == Kind::kAnd) return Passes(values, base, node.left) && Passes(values, base, node.right);
    if (node.kind == Kind::kOr) return Passes(values, base, node.left) || Passes(values, base, node.right);
    const FieldValue& v = values[base + std::size_t(node.field)];
    // "= NULL" passes for an empty cell and "<> NULL" for a filled one.
    if (node.nullValue) return IsNull(v) == (node.op == Op::kEqual);
    // An empty cell fails every comparison with a value, even "<>": a filter for values other than
    // 5 leaves out the records that have none.
    if (IsNull(v)) return false;
    if (node.text) {
        const std::string* s = std::get_if<std::string>(&v);
        const std::string other = s ? std::string() : TextOf(v);
        const std::string_view text = s ? std::string_view(*s) : std::string_view(other);
        if (node.op == Op::kLike) return Like(UCase(text), node.upper);
        return Holds(node.op, CompareUpper(text, node.upper));
    }
    int cmp;
    // Integer and Double cells are compared as doubles, which hold every int32_t exactly.
    if (const auto* f = std::get_if<float>(&v); f && !node.beyondSingle)
        cmp = CompareNumbers(*f, node.single);
    else
        cmp = CompareNumbers(NumberOf(v), node.number);
    return Holds(node.op, cmp);
}

// ---------------------------------------------------------------------------------------
// RecordSet

RecordSet::RecordSet(std::vector<FieldDef> fields) : fields_(std::move(fields)) {}

// Looked up on each call, so that the caption follows the language in use.
std::string FieldCaption(const FieldDef& field) {
    return field.captionId > 0 ? Str(field.captionId) : field.name;
}

// Writes the caption so that the lexer reads it back as one name: "Flow" stays as it is, while
// "Flow rate" becomes "[Flow rate]".
std::string CriteriaFieldName(const FieldDef& field) {
    const std::string caption = FieldCaption(field);
    const bool word = !caption.empty() && IsNameStart(caption[0]) &&
                      std::all_of(caption.begin(), caption.end(), IsNameChar);
    return word ? caption : "[" + caption + "]";
}

int32_t RecordSet::FieldIndex(std::string_view name) const {
    // The fields' own names are searched completely before any caption, so a caption equal to
    // another field's name cannot take its place.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (EqualsNoCase(fields_[i].name, name)) return int32_t(i);
    // A caption in either language: criteria typed or kept before a change of language.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (const int32_t id = fields_[i].captionId; id > 0)
            for (const int32_t offset : {0, 3000})
                if (EqualsNoCase(LoadResString(id + offset), name)) return int32_t(i);
    return -1;
}

// Starts a record with every field null, dropping one begun but not yet added. Until Update
// succeeds, SetField writes to this record and not to the current one.
void RecordSet::AddNew() {
    pending_.assign(fields_.size(), FieldValue{});
    adding_ = true;
}

void RecordSet::SetField(int32_t field, const FieldValue& value) {
    if (field < 0 || field >= FieldCount()) Refuse(2890, {std::to_string(field)});
    if (adding_) {
        pending_[std::size_t(field)] = ConvertToField(fields_[std::size_t(field)], value);
        return;
    }
    if (Eof()) Refuse(2904);
    SetValue(view_[cursor_], field, value);
}

void RecordSet::SetField(std::string_view name, const FieldValue& value) {
    const int32_t field = FieldIndex(name);
    if (field < 0) Refuse(2890, {std::string(name)});
    SetField(field, value);
}

void RecordSet::Update() {
    if (!adding_) return;
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (IsNull(pending_[f]) && !fields_[f].nullable) Refuse(2900, {fields_[f].name});
    // The new record's number is the count before it is added. Records are appended and never
    // moved, so the numbers in view_ and the cell keys in originals_ stay valid.
    const int32_t record = int32_t(records_);
    values_.insert(values_.end(), std::make_move_iterator(pending_.begin()),
                   std::make_move_iterator(pending_.end()));
    ++records_;
    adding_ = false;
    pending_.clear();
    if (Passes(record)) view_.push_back(record);
    // The cursor goes to the last record in view, which is the new one if it passes the filter.
    // With an empty view the unsigned subtraction wraps to the largest value, which Eof reads as
    // the end.
    cursor_ = view_.size() - 1;
}

void RecordSet::Reserve(int32_t records) {
    const std::size_t n = std::size_t(std::max(records, 0)) * fields_.size();
    values_.reserve(n);
    view_.reserve(std::size_t(std::max(records, 0)));
}

void RecordSet::Append(const std::vector<FieldValue>& values) {
    AddNew();
    // Surplus values are ignored and fields without a value stay null, which Update refuses where
    // the field requires one.
    for (std::size_t f = 0; f < values.size() && f < fields_.size(); ++f) SetField(int32_t(f), values[f]);
    Update();
}

// KEEP-UNUSED: part of the record set's interface; nothing calls it yet (the windows move by
// row number).
void RecordSet::MoveFirst() {
    cursor_ = 0;
}

// KEEP-UNUSED: part of the record set's interface; nothing calls it yet (the windows move by
// row number).
void RecordSet::MoveNext() {
    if (cursor_ < view_.size()) ++cursor_;
}

bool RecordSet::Eof() const {
    return cursor_ >= view_.size();
}

const FieldValue& RecordSet::FieldAt(int32_t field) const {
    if (Eof()) Refuse(2904);
    return Value(view_[cursor_], field);
}

const FieldValue& RecordSet::FieldAt(std::string_view name) const {
    const int32_t field = FieldIndex(name);
    if (field < 0) Refuse(2890, {std::string(name)});
    return FieldAt(field);
}

void RecordSet::CheckRecord(int32_t record) const {
    if (record < 0 || std::size_t(record) >= records_) Refuse(2904);
}

const FieldValue& RecordSet::Value(int32_t record, int32_t field) const {
    CheckRecord(record);
    return values_.at(std::size_t(record) * fields_.size() + std::size_t(field));
}

// Changes one cell by record number, whether the filter shows the record or not. view_ is not
// renewed, so a record that no longer fits the filter stays in view until Requery or SetFilter.
void RecordSet::SetValue(int32_t record, int32_t field, const FieldValue& value) {
    CheckRecord(record);
    if (field < 0 || field >= FieldCount()) Refuse(2890, {std::to_string(field)});
    const std::size_t cell = std::size_t(record) * fields_.size() + std::size_t(field);
    // Converted before anything is touched, so a refused value leaves the cell and its original as
    // they were.
    FieldValue converted = ConvertToField(fields_[std::size_t(field)], value);
    // The original value is kept beside only once the cell changes, and dropped when it
    // comes back.
    auto kept = originals_.find(cell);
    if (kept == originals_.end()) {
        if (converted == values_[cell]) return;
        // Just the first change stores an original: going from 5 to 7 and then to 9 keeps 5, and
        // setting 5 again removes the entry.
        originals_.emplace(cell, std::move(values_[cell]));
    } else if (converted == kept->second) {
        originals_.erase(kept);
    }
    values_[cell] = std::move(converted);
}

const FieldValue& RecordSet::Original(int32_t record, int32_t field) const {
    CheckRecord(record);
    if (field < 0 || field >= FieldCount()) Refuse(2890, {std::to_string(field)});
    const std::size_t cell = std::size_t(record) * fields_.size() + std::size_t(field);
    auto kept = originals_.find(cell);
    return kept == originals_.end() ? values_[cell] : kept->second;
}

bool RecordSet::Changed(int32_t record, int32_t field) const {
    CheckRecord(record);
    if (field < 0 || field >= FieldCount()) Refuse(2890, {std::to_string(field)});
    return originals_.count(std::size_t(record) * fields_.size() + std::size_t(field)) > 0;
}

bool RecordSet::RecordChanged(int32_t record) const {
    CheckRecord(record);
    const std::size_t base = std::size_t(record) * fields_.size();
    // The keys are ordered, so one search finds the first changed cell at or after the record's
    // start. With 4 fields, record 2 owns cells 8 to 11, and a key of 12 or more belongs to a
    // later record.
    auto kept = originals_.lower_bound(base);
    return kept != originals_.end() && kept->first < base + fields_.size();
}

bool RecordSet::AnyChanged() const {
    return !originals_.empty();
}

void RecordSet::AcceptChanges(int32_t record) {
    CheckRecord(record);
    const std::size_t base = std::size_t(record) * fields_.size();
    // Forgetting the originals makes the present values the ones that later changes are measured
    // against.
    originals_.erase(originals_.lower_bound(base), originals_.lower_bound(base + fields_.size()));
}

bool RecordSet::Passes(int32_t record) const {
    if (!criteria_) return true;
    return criteria_->Passes(values_, std::size_t(record) * fields_.size(), criteria_->root);
}

void RecordSet::Rebuild() {
    view_.clear();
    view_.reserve(records_);
    for (int32_t r = 0; r < int32_t(records_); ++r)
        if (Passes(r)) view_.push_back(r);
    // The old cursor position may mean another record in the new view, so it returns to the first.
    cursor_ = 0;
}

void RecordSet::SetFilter(std::string_view text) {
    if (TrimBlanks(std::string(text)).empty()) {
        criteria_.reset();
        filterText_.clear();
    } else {
        // Parsed completely before it is assigned: a text that is refused throws here and leaves
        // the former filter, view and cursor in force.
        criteria_ = std::make_shared<Criteria>(Parser(*this, text).Parse());
        filterText_ = std::string(text);
    }
    Rebuild();
}

// Applies the unchanged filter again, for use after cells have been edited.
void RecordSet::Requery() {
    Rebuild();
}

// ---------------------------------------------------------------------------------------
// The builder

void clsRsInMem::AddColumn(const std::string& name, int32_t type, int32_t size, bool nullable,
                           int32_t captionId) {
    // Both checks come before the column is stored, so an overflow leaves the builder unchanged.
    // They guard the 16-bit count and the narrowing of the type below; whether the type is one of
    // the four supported is tested in Create.
    if (count_ == std::numeric_limits<int16_t>::max()) throw std::overflow_error("Overflow");
    if (type < std::numeric_limits<int16_t>::min() || type > std::numeric_limits<int16_t>::max())
        throw std::overflow_error("Overflow");
    defs_.push_back({name, int16_t(type), size, nullable, captionId});
    ++count_;
}

std::unique_ptr<RecordSet> clsRsInMem::Create() const {
    // Without columns there is no record set, and the caller gets a null pointer.
    if (count_ == 0) return nullptr;
    for (const FieldDef& f : defs_)
        if (f.type != kFieldInteger && f.type != kFieldSingle && f.type != kFieldDouble &&
            f.type != kFieldText)
            Refuse(2903, {std::to_string(f.type)});
    // The definitions are copied, so the builder can be cleared or extended afterwards without
    // touching the record set.
    return std::make_unique<RecordSet>(defs_);
}

void clsRsInMem::Clear() {
    defs_.clear();
    count_ = 0;
}

}  // namespace pelmo
