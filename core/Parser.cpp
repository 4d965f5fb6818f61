// The object-syntax parser: PDF object text held in memory becomes objects of
// one store. It never raises to its caller and returns what it could read.
#include "core/Parser.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/StringHelpers.h"
#include "core/Structure.h"
#include "velmopdf/Errors.h"

namespace velmo {

namespace {

struct ParseTooDeep : EVelmoError {
    ParseTooDeep() : EVelmoError("objects nested too deeply", ekLimit) {}
};

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

// Integer part of a value as an object or generation number: truncated,
// limited to the 32-bit range (a number beyond it names no object).
int32_t TruncToInt32(double V) {
    if (!std::isfinite(V)) return 0;
    V = std::trunc(V);
    if (V > 2147483647.0) return INT32_MAX;
    if (V < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(V);
}

// Value of a short token made of an optional '-' and decimal digits, as the
// integer conversion reads it: text without digits gives 0.
double ShortIntegerValue(std::string_view T) {
    size_t I = 0;
    bool Neg = false;
    if (I < T.size() && T[I] == '-') {
        Neg = true;
        ++I;
    }
    if (I == T.size()) return 0;
    int64_t V = 0;
    for (; I < T.size(); ++I) {
        if (!IsDecimalDigit(T[I])) return 0;
        V = V * 10 + (T[I] - '0');
    }
    return static_cast<double>(Neg ? -V : V);
}

// Unescapes the text between the outer parentheses of a literal string.
std::string UnescapeLiteral(std::string_view T) {
    std::string Out;
    if (T.find_first_of("\\\r") == std::string_view::npos) {
        Out.assign(T);
        return Out;
    }
    Out.reserve(T.size());
    size_t N = T.size();
    size_t I = 0;
    while (I < N) {
        char C = T[I];
        // An end of line in the string reads as one line feed.
        if (const size_t LineEnd = pdflex::LineEndLength(T, I)) {
            Out.push_back('\n');
            I += LineEnd;
            continue;
        }
        if (C != '\\' || I + 1 >= N) {
            Out.push_back(C);
            ++I;
            continue;
        }
        char E = T[I + 1];
        if (IsDecimalDigit(E)) {
            int V = E - '0';
            size_t J = I + 2;
            for (int K = 0; K < 2 && J < N && IsDecimalDigit(T[J]); ++K, ++J)
                V = V * 8 + (T[J] - '0');
            Out.push_back(static_cast<char>(V & 0xFF));
            I = J;
            continue;
        }
        // An escaped end of line is no part of the string.
        if (const size_t LineEnd = pdflex::LineEndLength(T, I + 1)) {
            I += 1 + LineEnd;
            continue;
        }
        char Byte;
        if (pdflex::EscapedByte(E, Byte)) {
            Out.push_back(Byte);
        } else {
            // An unknown escape keeps its backslash.
            Out.push_back('\\');
            Out.push_back(E);
        }
        I += 2;
    }
    return Out;
}

class Parser {
public:
    Parser(TPDFStructure& AStore, std::string_view ASource, size_t AStart)
        : S(AStore), Lex(ASource, AStart) {}

    TPDFStructure& S;
    TPDFObjectLexer Lex;
    int Depth = 0;

    TPDFObject* ParseObject() {
        const TPDFObjectToken Kind = Lex.Peek();
        switch (Kind) {
            case TPDFObjectToken::otDictOpen:
                return ParseDictionary();
            case TPDFObjectToken::otArrayOpen:
                return ParseArray();
            case TPDFObjectToken::otTrue:
                return Keyword(Kind, S.NewBoolean(true));
            case TPDFObjectToken::otFalse:
                return Keyword(Kind, S.NewBoolean(false));
            case TPDFObjectToken::otNull:
                return Keyword(Kind, S.NewNull());
            case TPDFObjectToken::otNumber:
                return ParseNumberOrRef();
            case TPDFObjectToken::otString:
                return ParseLiteral();
            case TPDFObjectToken::otHexString:
                return ParseHex();
            case TPDFObjectToken::otName:
                return ParseName();
            case TPDFObjectToken::otNone:
                break;
        }
        return nullptr;
    }

    TPDFObject* Keyword(TPDFObjectToken Kind, TPDFObject* O) {
        Lex.TakeKeyword(Kind);
        O->SetChanged(false);
        return O;
    }

    struct DepthGuard {
        int& D;
        explicit DepthGuard(int& ADepth) : D(ADepth) {
            if (++D > kMaxObjectDepth) throw ParseTooDeep();
        }
        ~DepthGuard() { --D; }
    };

    TPDFObject* ParseDictionary() {
        DepthGuard G(Depth);
        Lex.TakeDictOpen();
        TPDFDictionary* D = S.NewDictionary();
        for (;;) {
            Lex.SkipFiller();
            // A key is one shared name per text: a file of many small
            // dictionaries repeats the same few keys millions of times.
            TPDFObject* Key =
                Lex.Peek() == TPDFObjectToken::otName ? ParseName(true) : ParseObject();
            // An object where a key belongs (a damaged writer's stray value)
            // is passed over, so the entries after it are not lost.
            while (Key && Key->SpyType != TPDFName::Tag) {
                Lex.SkipFiller();
                Key = ParseObject();
            }
            // So is a stray word ("/X 1 0 R 0 R /Pages 2 0 R"), and an entry
            // whose value is a word is dropped: the dictionary goes on. A
            // word of the file's structure ends a dictionary left open.
            if (!Key) {
                if (Lex.SkipStrayWord()) continue;
                break;
            }
            Lex.SkipFiller();
            TPDFObject* Value = ParseObject();
            if (!Value) {
                if (Lex.SkipStrayWord()) continue;
                break;
            }
            // A number run into letters ("/N 1e300") is one word and no
            // number: the entry goes rather than reading the word as 1.
            if (Value->SpyType == TPDFNumeric::Tag && Lex.InWord() && Lex.SkipStrayWord()) continue;
            D->SetEntry({static_cast<TPDFName*>(Key), Value});
        }
        Lex.TakeDictClose();
        D->SetChanged(false);
        return D;
    }

    TPDFObject* ParseArray() {
        DepthGuard G(Depth);
        Lex.TakeArrayOpen();
        TPDFArray* A = S.NewArray();
        bool First = true;
        for (;;) {
            Lex.SkipFiller();
            TPDFObject* V = ParseObject();
            // A word that is no object ("[1 foo 5]", "[1 0 R R]") holds its
            // place as null and the items after it are kept. A word of the
            // file's structure, or a delimiter that opens no object (">>"),
            // ends an array left open, as before.
            if (!V) {
                if (!Lex.SkipStrayWord()) break;
                V = S.NewNull();
                V->SetChanged(false);
            }
            // A number run into a word ("++1", "1+2", "1e300") is one word
            // and no number. It holds its place as null, as a dictionary
            // drops its entry: no item is made of its pieces, and the items
            // after it keep their places.
            else if (V->SpyType == TPDFNumeric::Tag && Lex.InWord() && Lex.SkipStrayWord()) {
                V = S.NewNull();
                V->SetChanged(false);
            }
            A->Add(V);
            if (First) {
                First = false;
                if (V->SpyType == TPDFIndRef::Tag && Lex.Position() < Lex.Source().size() &&
                    !Lex.AtArrayClose())
                    A->ReserveItems(Lex.CountReferencesAhead());
            }
        }
        Lex.TakeArrayClose();
        A->SetChanged(false);
        return A;
    }

    TPDFObject* ParseNumberOrRef() {
        bool Dot = false;
        bool HasE = false;
        std::string_view T = Lex.Number(Dot, HasE);
        // A plus sign changes nothing ("/Height +1" is 1); a sign alone reads
        // as 0, as "-" alone does.
        if (T.front() == '+') T.remove_prefix(1);
        double Value;
        if (HasE) {
            size_t EPos = T.find('E');
            Value = ParseNumber(T.substr(0, EPos));
            int32_t Exp = StrToIntDefA(T.substr(EPos + 1), 0);
            if (Exp != 0 && Value != 0) {
                Value *= std::pow(10.0, static_cast<double>(Exp));
                if (!std::isfinite(Value)) Value = std::copysign(DBL_MAX, Value);
            }
        } else if (Dot) {
            Value = ParseNumber(T);
        } else if (T.size() < 9) {
            Value = ShortIntegerValue(T);
        } else {
            Value = ParseNumber(T);
        }
        std::string_view GenText;
        bool GenDot = false;
        if (!Dot && Lex.ReferenceTail(GenText, GenDot)) {
            const double Gen = GenDot ? ParseNumber(GenText) : StrToIntDefA(GenText, 0);
            TPDFIndRef* R = S.NewIndirectRef(TruncToInt32(Value), TruncToInt32(Gen));
            R->SetChanged(false);
            return R;
        }
        TPDFNumeric* Num = S.NewNumeric(Value);
        Num->FFromFile = true;
        Num->SetChanged(false);
        return Num;
    }

    TPDFObject* ParseLiteral() {
        std::string_view Inner;
        if (!Lex.LiteralString(Inner)) return nullptr;
        TPDFString* Str = S.NewString({}, smLiteral);
        Str->FValue = UnescapeLiteral(Inner);
        Str->SetChanged(false);
        return Str;
    }

    TPDFObject* ParseHex() {
        const std::string_view Text = Lex.HexString();
        std::string Bytes;
        Bytes.reserve(Text.size() / 2 + 1);
        int High = -1;
        for (char C : Text) {
            int V = HexValue(C);
            if (V < 0) continue;
            if (High < 0) {
                High = V;
            } else {
                Bytes.push_back(static_cast<char>(High * 16 + V));
                High = -1;
            }
        }
        if (High >= 0) Bytes.push_back(static_cast<char>(High * 16));
        TPDFString* Str = S.NewString({}, smHex);
        Str->FValue = std::move(Bytes);
        Str->SetChanged(false);
        return Str;
    }

    TPDFObject* ParseName(bool AsKey = false) {
        const std::string_view Text = Lex.Name();
        TPDFName* Name;
        if (Text.find('#') == std::string_view::npos) {
            Name = AsKey ? S.NewKeyName(Text) : S.NewName(Text);
        } else {
            std::string Value;
            Value.reserve(Text.size());
            for (size_t K = 0; K < Text.size(); ++K) {
                if (Text[K] == '#' && K + 2 < Text.size() && IsHexDigit(Text[K + 1]) &&
                    IsHexDigit(Text[K + 2])) {
                    // A name cannot hold the null character; an escaped one
                    // is left out, so that the name written back is valid.
                    const char C =
                        static_cast<char>(HexValue(Text[K + 1]) * 16 + HexValue(Text[K + 2]));
                    if (C != '\0') Value.push_back(C);
                    K += 2;
                } else {
                    Value.push_back(Text[K]);
                }
            }
            Name = AsKey ? S.NewKeyName(Value) : S.NewName(Value);
        }
        Name->SetChanged(false);
        return Name;
    }
};

}  // namespace

bool IsOctalEscapeText(std::string_view Group) {
    if (Group.empty() || Group.size() > 3) return false;
    int V = 0;
    for (char C : Group) {
        if (!IsDecimalDigit(C)) return false;
        V = V * 10 + (C - '0');
    }
    static constexpr int kMax[] = {0, 7, 77, 777};
    return V <= kMax[Group.size()];
}

std::string DecodeHexString(std::string_view Source) {
    std::string Out;
    if (Source.size() < 2 || Source.front() != '<' || Source.back() != '>') return Out;
    std::string_view T = Source.substr(1, Source.size() - 2);
    Out.reserve(T.size() / 2 + 1);
    int Pending = -2;  // -2: no first digit yet; -1: first digit not hexadecimal
    for (char C : T) {
        bool Letter = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
        if (!Letter && !IsDecimalDigit(C)) continue;
        int V = HexValue(C);
        if (Pending == -2) {
            Pending = V;  // -1 when the letter is no hexadecimal digit
        } else {
            Out.push_back(Pending >= 0 && V >= 0 ? static_cast<char>(Pending * 16 + V) : '\0');
            Pending = -2;
        }
    }
    if (Pending != -2) Out.push_back(Pending >= 0 ? static_cast<char>(Pending * 16) : '\0');
    return Out;
}

// ---------------------------------------------------------------------------
// TPDFStructure entry points

bool ReadNumberArray(std::string_view Text, std::vector<double>& Items) {
    Items.clear();
    size_t digits = 0;
    double value = 0;
    bool plain = true;
    for (const char c : Text) {
        if (IsDecimalDigit(c)) {
            // Fifteen digits are exact in a double, as the parser reads them.
            if (++digits > 15) {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        } else if (IsPDFWhitespace(c)) {
            if (digits > 0) Items.push_back(value);
            digits = 0;
            value = 0;
        } else {
            plain = false;
            break;
        }
    }
    if (plain) {
        if (digits > 0) Items.push_back(value);
        return true;
    }
    Items.clear();
    TPDFStructure scratch;
    std::string text;
    text.reserve(Text.size() + 4);
    text.append("[ ").append(Text).append(" ]");
    auto* array = ObjAs<TPDFArray>(scratch.Decode(text));
    if (!array) return false;
    Items.reserve(static_cast<size_t>(array->Count()));
    for (int32_t k = 0; k < array->Count(); ++k) {
        auto* n = ObjAs<TPDFNumeric>(array->GetItem(k));
        Items.push_back(n ? n->AsDouble() : std::numeric_limits<double>::quiet_NaN());
    }
    return true;
}

TPDFObject* TPDFStructure::Decode(std::string_view Source) {
    int64_t Length;
    return DecodeWithLength(Source, Length, 1);
}

TPDFObject* TPDFStructure::DecodeWithLength(std::string_view Source, int64_t& ObjectLength,
                                            int64_t StartPos) {
    ObjectLength = 0;
    if (Source.empty() || StartPos < 1 || static_cast<uint64_t>(StartPos) > Source.size())
        return NewNull();
    Parser Pr(*this, Source, static_cast<size_t>(StartPos - 1));
    TPDFObject* Result = nullptr;
    try {
        Pr.Lex.SkipFiller();
        Result = Pr.ParseObject();
    } catch (EVelmoError& E) {
        E.Locate(ReadingObjNum,
                 ReadingBase >= 0 ? ReadingBase + static_cast<int64_t>(Pr.Lex.Position()) : -1);
        NoteDiagnostic(Diagnostics, E, "object syntax");
        Result = nullptr;
    }
    if (!Result) return NewNull();
    ObjectLength = static_cast<int64_t>(Pr.Lex.Position()) - (StartPos - 1);
    return Result;
}

TPDFObject* TPDFStructure::DecodeWithLength(std::string_view Source, int32_t& ObjectLength,
                                            int64_t StartPos) {
    int64_t Length;
    TPDFObject* Result = DecodeWithLength(Source, Length, StartPos);
    ObjectLength = Length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(Length);
    return Result;
}

std::string TPDFStructure::DecodeString(std::string_view Source) {
    std::string Out;
    if (Source.size() < 2) return Out;
    std::string_view T = Source.substr(1, Source.size() - 2);
    size_t N = T.size();
    Out.reserve(N);
    size_t I = 0;
    while (I < N) {
        char C = T[I];
        if (C != '\\') {
            Out.push_back(C);
            ++I;
            continue;
        }
        if (I + 1 >= N) {  // a trailing backslash is dropped
            ++I;
            continue;
        }
        char E = T[I + 1];
        char Byte;
        if (pdflex::EscapedByte(E, Byte)) {
            Out.push_back(Byte);
            I += 2;
            continue;
        }
        // An escaped end of line is no part of the string.
        if (const size_t LineEnd = pdflex::LineEndLength(T, I + 1)) {
            I += 1 + LineEnd;
            continue;
        }
        if (IsDecimalDigit(E)) {
            bool Done = false;
            for (size_t Len = 3; Len >= 1 && !Done; --Len) {
                if (I + 1 + Len > N) continue;
                std::string_view G = T.substr(I + 1, Len);
                if (!IsOctalEscapeText(G)) continue;
                int V = 0;
                for (char D : G) V = V * 8 + (D - '0');
                Out.push_back(static_cast<char>(V & 0xFF));
                I += 1 + Len;
                Done = true;
            }
            if (Done) continue;
        }
        ++I;  // the backslash is dropped; the next byte is read normally
    }
    return Out;
}

std::string TPDFStructure::DecodeHex(std::string_view Source) { return DecodeHexString(Source); }

std::string TPDFStructure::KillWhitespace(std::string_view OrigS) {
    std::string S(OrigS);
    S.push_back('\n');
    size_t N = S.size();
    std::string Out;
    Out.reserve(N + N / 4);
    auto NewLine = [&] {
        if (!Out.empty() && Out.back() != '\n') Out.push_back('\n');
    };
    int DictDepth = 0;
    size_t I = 0;
    while (I < N) {
        char C = S[I];
        if (IsPDFWhitespace(C)) {
            while (I < N && IsPDFWhitespace(S[I])) ++I;
            NewLine();
            continue;
        }
        if (C == '%') {
            size_t End = I;
            while (End < N && !IsPDFEndOfLine(S[End])) ++End;
            if (DictDepth > 0 && (Out.empty() || Out.back() == '\n')) {
                I = End;  // a comment that starts a line inside a dictionary
            } else {
                Out.append(S, I, End - I);
                I = End;
            }
            continue;
        }
        if (C == '<' && I + 1 < N && S[I + 1] == '<') {
            NewLine();
            Out.append("<<\n");
            ++DictDepth;
            I += 2;
            continue;
        }
        if (C == '>' && I + 1 < N && S[I + 1] == '>') {
            Out.append(Out.empty() || Out.back() != '\n' ? "\n>>\n" : ">>\n");
            if (DictDepth > 0) --DictDepth;
            I += 2;
            continue;
        }
        if (C == '[' || C == ']') {
            NewLine();
            Out.push_back(C);
            Out.push_back('\n');
            ++I;
            continue;
        }
        if (C == '/') {
            NewLine();
            const size_t End = pdflex::WordEnd(S, I + 1);
            Out.append(S, I, End - I);
            Out.push_back('\n');
            I = End;
            continue;
        }
        if (C == '(') {
            NewLine();
            const size_t End = pdflex::LiteralStringEnd(S, I + 1);
            Out.append(S, I, End - I);
            Out.push_back('\n');
            I = End;
            continue;
        }
        if (C == '<') {
            const size_t End = pdflex::HexStringEnd(S, I + 1);
            for (size_t K = I; K < End; ++K)
                if (S[K] != ' ' && S[K] != '\r' && S[K] != '\n') Out.push_back(S[K]);
            I = End;
            continue;
        }
        // A regular token: a number, a keyword or stray bytes.
        const size_t End = pdflex::WordEnd(S, I + 1);
        std::string_view Token(S.data() + I, End - I);
        if (DictDepth == 0 && Token.starts_with("stream")) {
            Out.append(S, I, std::string::npos);
            break;
        }
        Out.append(Token);
        I = End;
    }
    size_t Lead = 0;
    while (Lead < Out.size() && IsPDFWhitespace(Out[Lead])) ++Lead;
    Out.erase(0, Lead);
    return Out;
}

}  // namespace velmo
