// TPDFType1Decoder: loading Type 1 programs (PFB, PFA and PDF font streams),
// their font dictionary, and the decryption of their private portion.
#include "fonts/Type1Decoder.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/PdfLexer.h"
#include "core/StringHelpers.h"
#include "fonts/Type1DecoderInternal.h"

namespace velmo {

namespace {

// A Type 1 font program is PostScript: white space as in PDF, and the
// closing brace is a delimiter as well ("/a}" ends the name at the brace).
bool IsWhite(uint8_t C) { return IsPDFWhitespace(static_cast<char>(C)); }
bool IsDelim(uint8_t C) { return IsPSDelimiter(static_cast<char>(C)); }
bool IsHex(uint8_t C) { return IsHexDigit(static_cast<char>(C)); }
int HexDigit(uint8_t C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// The Type 1 format's encryption: c1 52845, c2 22719 on a 16-bit key; the
// first Skip plain bytes are dropped.
std::string Decrypt(std::string_view Data, uint16_t R, size_t Skip) {
    std::string Out;
    if (Data.size() > Skip) Out.reserve(Data.size() - Skip);
    size_t K = 0;
    for (char Ch : Data) {
        const auto C = uint8_t(Ch);
        const auto P = uint8_t(C ^ (R >> 8));
        R = uint16_t((C + R) * 52845u + 22719u);
        if (K++ >= Skip) Out.push_back(char(P));
    }
    return Out;
}

// A PostScript number: an integer or a real, signed or not, with or
// without an exponent, or a radix number (base#digits, bases 2 to 36).
bool ParsePSNumber(std::string_view T, double& V) {
    if (T.empty()) return false;
    if (const size_t Hash = T.find('#'); Hash != std::string_view::npos) {
        int Base = 0;
        const auto R = std::from_chars(T.data(), T.data() + Hash, Base);
        if (R.ec != std::errc() || R.ptr != T.data() + Hash || Base < 2 || Base > 36 ||
            Hash + 1 >= T.size())
            return false;
        double Value = 0;
        for (const char Ch : T.substr(Hash + 1)) {
            const int D = Ch >= '0' && Ch <= '9'   ? Ch - '0'
                          : Ch >= 'a' && Ch <= 'z' ? Ch - 'a' + 10
                          : Ch >= 'A' && Ch <= 'Z' ? Ch - 'A' + 10
                                                   : 99;
            if (D >= Base) return false;
            Value = Value * Base + D;
        }
        V = Value;
        return std::isfinite(V);
    }
    if (T[0] == '+') T.remove_prefix(1);
    if (T.empty() || T[0] == '+' || T[0] == 'e' || T[0] == 'E') return false;
    // Every byte must belong to the number: no "inf", "nan" or hex forms.
    for (const char Ch : T)
        if (!((Ch >= '0' && Ch <= '9') || Ch == '.' || Ch == '-' || Ch == '+' || Ch == 'e' ||
              Ch == 'E'))
            return false;
    const auto R = std::from_chars(T.data(), T.data() + T.size(), V, std::chars_format::general);
    return R.ec == std::errc() && R.ptr == T.data() + T.size() && std::isfinite(V);
}

// A PostScript number in the object syntax the font dictionary is read
// with, which knows neither exponents, radixes nor a leading "+": the
// text itself when it is a plain decimal number already.
std::string PDFNumberText(std::string_view T) {
    double V = 0;
    if (!ParsePSNumber(T, V)) return std::string(T);
    bool Plain = T[0] != '+';
    for (const char Ch : T) Plain = Plain && Ch != 'e' && Ch != 'E' && Ch != '#';
    if (Plain) return std::string(T);
    char Buf[400];
    const auto R = std::to_chars(Buf, Buf + sizeof(Buf), V, std::chars_format::fixed);
    return R.ec == std::errc() ? std::string(Buf, R.ptr) : std::string(T);
}

// Where the clear text ends: the first "eexec" that is not inside a
// comment (a header comment may tell that the program is encrypted), else
// the first of all. Each line is looked at once, however many times it
// holds the word.
size_t FindEexec(std::string_view Data) {
    const size_t First = Data.find("eexec");
    if (First == std::string_view::npos) return First;
    for (size_t From = Data.find_last_of("\r\n", First) + 1; From < Data.size();) {
        size_t End = Data.find_first_of("\r\n", From);
        if (End == std::string_view::npos) End = Data.size();
        const std::string_view Line = Data.substr(From, End - From);
        const size_t At = Line.find("eexec");
        if (At != std::string_view::npos && Line.substr(0, At).find('%') == std::string_view::npos)
            return From + At;
        From = End + 1;
    }
    return First;
}

}  // namespace

// ---- Type 1 loading ----

void TPDFType1Decoder::SetEncrypted(std::string_view Part) {
    // A hexadecimal part is recognised by its first four bytes, after any
    // white space: a font stream whose Length1 stops right after "eexec"
    // leaves the line end to the encrypted part.
    size_t Lead = 0;
    while (Lead < Part.size() && IsWhite(uint8_t(Part[Lead]))) ++Lead;
    bool Hex = Part.size() >= Lead + 4;
    for (size_t K = Lead; Hex && K < Lead + 4; ++K) Hex = IsHex(uint8_t(Part[K]));
    if (!Hex) {
        FEncrypted = Part;
        return;
    }
    std::string Bin;
    Bin.reserve(Part.size() / 2);
    int High = -1;
    for (char Ch : Part) {
        const int V = HexDigit(uint8_t(Ch));
        if (V < 0) {
            if (IsWhite(uint8_t(Ch))) continue;
            break;  // the hexadecimal text ends at the first other byte
        }
        if (High < 0) {
            High = V;
        } else {
            Bin.push_back(char(High << 4 | V));
            High = -1;
        }
    }
    FEncrypted = Keep(std::move(Bin));
}

bool TPDFType1Decoder::SplitProgram(std::string_view Data) {
    const size_t Eexec = FindEexec(Data);
    if (Eexec == std::string_view::npos) return false;
    size_t Start = Eexec + 5;
    if (Data.substr(Start, 2) == "\r\n")
        Start += 2;
    else if (Start < Data.size() && IsWhite(uint8_t(Data[Start])))
        ++Start;
    // In hexadecimal text any amount of white space may follow.
    size_t HexStart = Start;
    while (HexStart < Data.size() && IsWhite(uint8_t(Data[HexStart]))) ++HexStart;
    bool Hex = HexStart + 4 <= Data.size();
    for (size_t K = HexStart; Hex && K < HexStart + 4; ++K) Hex = IsHex(uint8_t(Data[K]));
    if (Hex) Start = HexStart;
    size_t End = Data.size();
    const size_t Mark = Data.rfind("cleartomark");
    if (Mark != std::string_view::npos && Mark > Start) {
        // Back over the zeros and white space; zeros beyond 512 belong to
        // the encrypted data.
        End = Mark;
        size_t Zeros = 0;
        while (End > Start) {
            const char C = Data[End - 1];
            if (C == '0')
                ++Zeros;
            else if (C != '\r' && C != '\n' && C != ' ' && C != '\t')
                break;
            --End;
        }
        while (Zeros > 512 && End < Mark) {
            if (Data[End] == '0') --Zeros;
            ++End;
        }
    }
    FClearText = Data.substr(0, Start);
    SetEncrypted(Data.substr(Start, End - Start));
    FFixedContent = Data.substr(End);
    return !FEncrypted.empty();
}

bool TPDFType1Decoder::LoadPFBFromString(std::string Source) {
    if (Source.empty()) return false;
    ResetGlyphs();
    const std::string_view D = Keep(std::move(Source));
    if (uint8_t(D[0]) != 128) return SplitProgram(D);
    size_t At = 0;
    int N = 0;
    int LastType = 0;
    std::string Joined;  // an encrypted part given in several binary segments
    auto Finish = [&]() {
        if (!Joined.empty()) SetEncrypted(Keep(std::move(Joined)));
    };
    for (;;) {
        if (At >= D.size() || uint8_t(D[At]) != 128 || At + 2 > D.size()) {
            Finish();
            return false;
        }
        const int Type = uint8_t(D[At + 1]);
        At += 2;
        if (Type == 3) {
            Finish();
            return true;
        }
        if (Type != 1 && Type != 2) {
            Finish();
            return false;
        }
        if (At + 4 > D.size()) {
            Finish();
            return false;
        }
        const uint32_t Len = uint32_t(uint8_t(D[At])) | uint32_t(uint8_t(D[At + 1])) << 8 |
                             uint32_t(uint8_t(D[At + 2])) << 16 | uint32_t(uint8_t(D[At + 3])) << 24;
        At += 4;
        // A segment length is bounded by the data that is there.
        const size_t Take = std::min<size_t>(Len, D.size() - At);
        const std::string_view Seg = D.substr(At, Take);
        if (N == 2 && Type == 2 && LastType == 2) {
            // Binary segments that follow each other all belong to the
            // encrypted part.
            if (Joined.empty()) Joined.assign(FEncrypted);
            Joined.append(Seg);
        } else if (N == 0) {
            FClearText = Seg;
            ++N;
        } else if (N == 1) {
            SetEncrypted(Seg);
            ++N;
        } else if (N == 2) {
            FFixedContent = Seg;
            ++N;
        }
        LastType = Type;
        At += Take;
        if (Take < Len) {
            Finish();
            return false;
        }
    }
}

bool TPDFType1Decoder::LoadPFBFromFile(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    if (!In) return false;
    std::string Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    return LoadPFBFromString(std::move(Data));
}

bool TPDFType1Decoder::LoadFontFileData(std::string Data, int64_t Length1, int64_t Length2,
                                        int64_t Length3) {
    if (Data.empty()) return false;
    if (uint8_t(Data[0]) == 128) return LoadPFBFromString(std::move(Data));
    ResetGlyphs();
    const std::string_view D = Keep(std::move(Data));
    // The lengths are used when the clear text they give ends with "eexec"
    // and its separator; otherwise the portions are found in the data.
    if (Length1 > 0 && Length2 > 0 && uint64_t(Length1) < D.size()) {
        const std::string_view Clear = D.substr(0, size_t(Length1));
        const size_t E = Clear.rfind("eexec");
        if (E != std::string_view::npos && Clear.size() - E <= 5 + 4) {
            const size_t L2 = std::min<uint64_t>(uint64_t(Length2), D.size() - Clear.size());
            FClearText = Clear;
            SetEncrypted(D.substr(Clear.size(), L2));
            const size_t Rest = Clear.size() + L2;
            FFixedContent = D.substr(Rest, std::min<uint64_t>(uint64_t(std::max<int64_t>(Length3, 0)),
                                                              D.size() - Rest));
            return !FEncrypted.empty();
        }
    }
    return SplitProgram(D);
}

bool TPDFType1Decoder::LoadPFBFromPDFStream(TPDFStream* Stream) {
    if (!Stream) return false;
    auto Length = [&](const char* Key) -> int64_t {
        TPDFObject* O = Stream->FDictionary ? Stream->FDictionary->FindValueByKeyName(Key, false)
                                            : nullptr;
        if (auto* R = ObjAs<TPDFIndRef>(O)) O = FOnFindObject ? FOnFindObject(R) : R->Obj();
        double V = 0;
        return type1walk::ObjNumber(O, V) ? int64_t(std::clamp(V, -1e15, 1e15)) : 0;
    };
    return LoadFontFileData(Stream->GetDecodedStream(), Length("Length1"), Length("Length2"),
                            Length("Length3"));
}

// Cuts a portion into tokens. With ReadPrivate the Private dictionary's
// conventions are followed: the RD, ND and NP names defined there, the
// Subrs entries, and the raw data after RD words in CharStrings.
std::vector<TPDFType1Decoder::TToken> TPDFType1Decoder::Tokenize(std::string_view P,
                                                                  bool ReadPrivate) {
    std::vector<TToken> Out;
    size_t At = 0;
    const size_t N = P.size();
    bool InPrivate = false, PrivateDone = false;
    int Braces = 0;
    std::string_view LastName;
    int64_t SubrsLeft = -1;  // >= 0 while Subrs entries are read
    bool ExpectSubrsCount = false, InCharStrings = false;
    int64_t SubrNumber = -1;
    bool NextIsSubrNumber = false;
    auto Word = [&](std::string_view T, bool Exec, std::string_view Bare) {
        // A word equal to Bare, written as "Bare", "/Bare" or the word Bare.
        if (Exec) return T == Bare;
        return T == Bare || (T.size() == Bare.size() + 1 && T[0] == '/' && T.substr(1) == Bare);
    };
    auto IsRD = [&](const TToken& T) {
        if (T.Kind == 2) return false;
        const bool E = T.Kind == 1;
        return Word(T.Text, E, "-|") || Word(T.Text, E, "RD") || Word(T.Text, E, FRD);
    };
    auto IsND = [&](const TToken& T) {
        if (T.Kind == 2) return false;
        const bool E = T.Kind == 1;
        return Word(T.Text, E, "|-") || Word(T.Text, E, "ND") || Word(T.Text, E, FND);
    };
    auto EndsHere = [&](size_t K) { return K >= N || IsWhite(uint8_t(P[K])) || IsDelim(uint8_t(P[K])); };
    // The raw bytes after an RD word: one separator, then the previous
    // token's count, bounded by the data.
    auto TakeData = [&]() -> std::string_view {
        if (Out.size() < 2) return {};
        const int64_t Len = type1walk::TokenInt(Out[Out.size() - 2].Text, -1);
        if (Len < 0) return {};
        const size_t From = std::min(N, At + 1);
        const size_t Take = std::min<uint64_t>(uint64_t(Len), N - From);
        At = From + Take;
        return P.substr(From, Take);
    };
    while (At < N) {
        const uint8_t C = uint8_t(P[At]);
        if (IsWhite(C)) {
            ++At;
            continue;
        }
        if (C == '%') {
            while (At < N && P[At] != '\r' && P[At] != '\n') ++At;
            continue;
        }
        TToken T{{}, 0};
        // The procedure names come first, with or without their "/": a
        // number-like name such as "-|" must not be read as a number.
        size_t Len = 0;
        const size_t Slash = C == '/' ? 1 : 0;
        for (std::string_view Cand : {std::string_view("-|"), std::string_view("|-"),
                                      std::string_view("|"), std::string_view(FRD),
                                      std::string_view(FND), std::string_view(FNP)}) {
            if (!Cand.empty() && P.substr(At + Slash, Cand.size()) == Cand &&
                EndsHere(At + Slash + Cand.size()) && Slash + Cand.size() > Len)
                Len = Slash + Cand.size();
        }
        // The clear text is read as PostScript reads it: "<<" and ">>"
        // are dictionary marks, and a run of regular bytes is a number
        // (signed, with an exponent or in a radix) or else an executable
        // name, whatever bytes it holds; a stray delimiter is passed over.
        auto RegularRun = [&]() {
            size_t E = At;
            while (E < N && !IsWhite(uint8_t(P[E])) && !IsDelim(uint8_t(P[E])) && P[E] != '{')
                ++E;
            return E - At;
        };
        if (Len > 0) {
            T.Text = P.substr(At, Len);
            At += Len;
        } else if (!ReadPrivate && (C == '<' || C == '>') && At + 1 < N && uint8_t(P[At + 1]) == C) {
            T.Text = P.substr(At, 2);
            At += 2;
        } else if (!ReadPrivate && C != '(' && C != '<' && C != '/' && C != '[' && C != ']' &&
                   C != '{' && C != '}') {
            const size_t Run = RegularRun();
            if (Run == 0) {
                ++At;
                continue;
            }
            T.Text = P.substr(At, Run);
            At += Run;
            double V = 0;
            T.Kind = ParsePSNumber(T.Text, V) ? 0 : 1;
        } else if (C == '[' || C == ']' || C == '{' || C == '}') {
            T.Text = P.substr(At, 1);
            ++At;
        } else if (C == '-' || C == '.' || (C >= '0' && C <= '9')) {
            const size_t S = At++;
            bool Dot = C == '.';
            while (At < N) {
                const uint8_t D = uint8_t(P[At]);
                if (D >= '0' && D <= '9') {
                    ++At;
                } else if (D == '.' && !Dot) {
                    Dot = true;
                    ++At;
                } else {
                    break;
                }
            }
            T.Text = P.substr(S, At - S);
        } else if (C == '(') {
            const size_t S = At++;
            int Depth = 1;
            while (At < N && Depth > 0) {
                const char D = P[At];
                if (D == '\\') {
                    At += 2;
                    continue;
                }
                if (D == '(') ++Depth;
                if (D == ')') --Depth;
                ++At;
            }
            if (Depth > 0) break;  // unbalanced: the rest is not read
            T.Text = P.substr(S, std::min(At, N) - S);
        } else if (C == '<' && At + 1 < N) {
            const size_t S = At;
            const size_t E = P.find('>', At + 1);
            At = E == std::string_view::npos ? N : E + 1;
            T.Text = P.substr(S, At - S);
        } else if (C == '/') {
            const size_t S = At++;
            while (At < N && !IsWhite(uint8_t(P[At])) && !IsDelim(uint8_t(P[At]))) ++At;
            T.Text = P.substr(S, At - S);
        } else if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) {
            const size_t S = At++;
            while (At < N && !IsWhite(uint8_t(P[At])) && !IsDelim(uint8_t(P[At]))) ++At;
            T.Text = P.substr(S, At - S);
            T.Kind = 1;
        } else {
            break;  // a byte the tokenizer cannot classify ends the list
        }
        if (!ReadPrivate) {
            Out.push_back(T);
            continue;
        }
        // Private conventions.
        if (!PrivateDone) {
            if (T.Kind == 0 && T.Text == "/Private") InPrivate = true;
            if (InPrivate) {
                if (T.Kind == 0 && !T.Text.empty() && T.Text[0] == '/') LastName = T.Text.substr(1);
                if (T.Text == "{") ++Braces;
                if (T.Text == "}") Braces = std::max(0, Braces - 1);
                if (Braces > 0 && T.Kind == 1 && !LastName.empty()) {
                    if (T.Text == "readstring") FRD = std::string(LastName);
                    if (T.Text == "def") FND = std::string(LastName);
                    if (T.Text == "put") {
                        FNP = std::string(LastName);
                        PrivateDone = true;
                    }
                }
            }
        }
        if (ExpectSubrsCount) {
            ExpectSubrsCount = false;
            SubrsLeft = std::max<int64_t>(0, type1walk::TokenInt(T.Text, 0));
            Out.push_back(T);
            continue;
        }
        if (T.Kind == 0 && T.Text == "/Subrs") {
            ExpectSubrsCount = true;
            FSubrsByNumber.clear();
            Out.push_back(T);
            continue;
        }
        if (T.Kind == 0 && T.Text == "/CharStrings") {
            InCharStrings = true;
            SubrsLeft = -1;
            Out.push_back(T);
            continue;
        }
        if (SubrsLeft >= 0) {
            if (NextIsSubrNumber) {
                NextIsSubrNumber = false;
                SubrNumber = type1walk::TokenInt(T.Text, -1);
            }
            if (T.Kind == 1 && T.Text == "dup") NextIsSubrNumber = true;
            if (IsRD(T)) {
                Out.push_back(T);
                const std::string_view Data = TakeData();
                const int64_t Num = SubrNumber >= 0 && SubrNumber <= INT32_MAX
                                        ? SubrNumber
                                        : int64_t(FSubrsByNumber.size());
                FSubrsByNumber[int32_t(Num)] = Data;
                SubrNumber = -1;
                if (int64_t(FSubrsByNumber.size()) >= SubrsLeft) SubrsLeft = -1;
                continue;
            }
            if (IsND(T)) SubrsLeft = -1;
            Out.push_back(T);
            continue;
        }
        if (InCharStrings && IsRD(T)) {
            Out.push_back(T);
            const std::string_view Data = TakeData();
            Out.push_back({Data, 2});
            continue;
        }
        Out.push_back(T);
    }
    return Out;
}

bool TPDFType1Decoder::DecodeFontDict() {
    FEncoding = type1walk::StandardNames();
    const std::vector<TToken> T = Tokenize(FClearText, false);
    std::vector<std::string> W(T.size());
    for (size_t K = 0; K < T.size(); ++K)
        W[K] = T[K].Kind == 1 ? "/ps:" + std::string(T[K].Text) : PDFNumberText(T[K].Text);
    auto Exec = [&](size_t K, std::string_view Name) {
        return K < T.size() && T[K].Kind == 1 && T[K].Text == Name;
    };
    bool PendingBegin = false;
    for (size_t K = 0; K < T.size(); ++K) {
        if (Exec(K, "FontDirectory")) {
            // A test for an already defined font, up to the dictionary.
            size_t E = K;
            while (E < T.size() && !Exec(E, "dict")) W[E++].clear();
            K = E - 1;
            continue;
        }
        if (Exec(K, "readonly") || Exec(K, "def") || Exec(K, "currentdict") ||
            Exec(K, "currentfile") || Exec(K, "dup") || Exec(K, "put") ||
            Exec(K, "executeonly") || Exec(K, "noaccess")) {
            W[K].clear();
        } else if (Exec(K, "end")) {
            W[K] = ">>";
        } else if (T[K].Kind == 0 && T[K].Text == "{") {
            W[K] = std::string(1, '[');
        } else if (T[K].Kind == 0 && T[K].Text == "}") {
            W[K] = std::string(1, ']');
        } else if (Exec(K, "dict")) {
            W[K].clear();
            if (K > 0) W[K - 1].clear();
            PendingBegin = true;
        } else if (Exec(K, "begin") && PendingBegin) {
            W[K] = "<<";
            PendingBegin = false;
        } else if (T[K].Kind == 0 && T[K].Text == "/Encoding") {
            if (Exec(K + 1, "StandardEncoding")) {
                W[K + 1] = "/StandardEncoding";
                ++K;
            } else if (K + 2 < T.size() && Exec(K + 2, "array")) {
                // "dup code /name put" entries become pairs of a code and a
                // name; the array ends at the def or readonly after them.
                W[K + 1] = "[";
                size_t E = K + 2;
                int Depth = 0;
                for (; E < T.size(); ++E) {
                    if (T[E].Kind == 0 && T[E].Text == "{") ++Depth;
                    if (T[E].Kind == 0 && T[E].Text == "}") --Depth;
                    if (Depth <= 0 && (Exec(E, "dup") || Exec(E, "def") || Exec(E, "readonly")))
                        break;
                    W[E].clear();
                }
                for (; E < T.size(); ++E) {
                    if (Exec(E, "def") || Exec(E, "readonly")) {
                        W[E] = "]";
                        break;
                    }
                    if (Exec(E, "dup") || Exec(E, "put")) W[E].clear();
                }
                K = E;
            }
        }
    }
    std::string Text;
    for (const std::string& S : W)
        if (!S.empty()) {
            Text += S;
            Text += ' ';
        }
    auto* D = ObjAs<TPDFDictionary>(FStructure->Decode(Text));
    if (!D) return false;
    if (FFontDict && FFontDict != D) FStructure->RemoveObject(FFontDict);
    FFontDict = D;
    FFontBBox = ObjAs<TPDFArray>(D->FindValueByKeyName("FontBBox", false));
    if (auto* E = ObjAs<TPDFArray>(D->FindValueByKeyName("Encoding", false))) {
        // A program's own encoding: codes it does not name are .notdef.
        FEncoding.fill(".notdef");
        int64_t Code = 0;
        for (TPDFObject* O : E->LiveItems()) {
            double V;
            if (type1walk::ObjNumber(O, V)) {
                Code = int64_t(std::clamp(V, -1.0, 1e9));
            } else if (auto* Nm = ObjAs<TPDFName>(O)) {
                if (Code >= 0 && Code <= 255) FEncoding[size_t(Code)] = Nm->Name();
            }
        }
    }
    if (auto* M = ObjAs<TPDFArray>(D->FindValueByKeyName("FontMatrix", false));
        M && M->Count() > 0) {
        double V;
        if (type1walk::ObjNumber(M->GetItem(0), V) && V != 0) {
            FFontMatrixScaling = 1000 * V;
            SetFontMatrix(M);
        }
    }
    return true;
}

std::string TPDFType1Decoder::DecryptedEncryptionPortion() const {
    return Decrypt(FEncrypted, 55665, 4);
}

void TPDFType1Decoder::DecryptCharstringInto(std::string_view Data, std::string& Out) const {
    Out.clear();
    // lenIV -1: the charstrings are stored without encryption.
    if (FLenIV < 0) {
        Out.assign(Data);
        return;
    }
    const size_t Skip = size_t(FLenIV);
    if (Data.size() <= Skip) return;
    Out.resize(Data.size() - Skip);
    uint16_t R = 4330;
    for (size_t K = 0; K < Data.size(); ++K) {
        const auto C = uint8_t(Data[K]);
        const auto P = uint8_t(C ^ (R >> 8));
        R = uint16_t((C + R) * 52845u + 22719u);
        if (K >= Skip) Out[K - Skip] = char(P);
    }
}

std::string& TPDFType1Decoder::PlainSlot(int Depth) {
    return FPlain[size_t(std::clamp(Depth, 0, kType1Depth))];
}

bool TPDFType1Decoder::DecodeEncryptedPortion() {
    ResetGlyphs();
    const std::string_view Plain = Keep(DecryptedEncryptionPortion());
    FSubrsByNumber.clear();
    const std::vector<TToken> T = Tokenize(Plain, true);
    FLenIV = 4;
    size_t CharStrings = T.size();
    for (size_t K = 0; K < T.size(); ++K) {
        if (T[K].Kind == 0 && T[K].Text == "/lenIV" && K + 1 < T.size()) {
            const int64_t V = type1walk::TokenInt(T[K + 1].Text, 4);
            FLenIV = V < -1 || V > 65535 ? 4 : int32_t(V);
        }
        if (T[K].Kind == 0 && T[K].Text == "/CharStrings") {
            CharStrings = K;
            break;
        }
    }
    if (CharStrings == 0 || CharStrings >= T.size()) return false;
    FCharStringNames.clear();
    FCIDToIndex.clear();
    FCharStringValues.clear();
    FCharStringType = 1;
    int64_t Count =
        CharStrings + 1 < T.size() ? type1walk::TokenInt(T[CharStrings + 1].Text, 0) : 0;
    auto IsRDToken = [&](const TToken& X) {
        if (X.Kind == 2) return false;
        const std::string_view S = X.Text;
        return S == "-|" || S == "/-|" || S == "RD" || S == "/RD" || S == FRD ||
               (S.size() == FRD.size() + 1 && S[0] == '/' && S.substr(1) == FRD);
    };
    for (size_t K = CharStrings + 1; Count > 0 && K + 2 < T.size(); ++K) {
        if (IsRDToken(T[K + 1]) && T[K + 2].Kind == 2 && K >= 1) {
            std::string_view Name = T[K - 1].Text;
            if (!Name.empty() && Name[0] == '/') Name.remove_prefix(1);
            FCharStringNames.emplace_back(Name);
            FCharStringValues.push_back(T[K + 2].Text);
            --Count;
            K += 2;
        }
    }
    return true;
}

}  // namespace velmo
