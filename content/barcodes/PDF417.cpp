#include "content/barcodes/PDF417.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/fonts/PlatformFonts.h"
#include "platform/print/Print.h"
#include "platform/text/AnsiCodePage.h"

namespace velmo {

namespace pdf417 {
extern const uint32_t ClusterPatterns[3][929];
}

namespace {

constexpr int Pdf417Prime = 929;
// Data codewords (the length descriptor included) leave room for at least
// the two correction codewords of level 0.
constexpr int Pdf417MaxData = TPDF417EncoderState::MaxCodewords - 2;

constexpr int CwTextLatch = 900;
constexpr int CwByteLatch = 901;
constexpr int CwByteShift = 913;
constexpr int CwByteLatch6 = 924;
constexpr int CwNumericLatch = 902;

constexpr uint32_t StartPattern = 0x1fea8;  // 11111111010101000, 17 modules
constexpr uint32_t StopPattern = 0x3fa29;   // 111111101000101001, 18 modules

// ---- Text compaction sub-modes ----------------------------------------------

// Values of the mixed and punctuation sub-modes for each byte, -1 for none.
struct TSubModeTables {
    std::array<int8_t, 256> Mixed;
    std::array<int8_t, 256> Punct;
};

const TSubModeTables& SubModeTables() {
    static const TSubModeTables Tables = [] {
        TSubModeTables T;
        T.Mixed.fill(-1);
        T.Punct.fill(-1);
        // Values 0 to 24 of the mixed sub-mode (25 latches to punctuation).
        static const char MixedChars[] = "0123456789&\r\t,:#-.$/+%*=^";
        // Values 0 to 28 of the punctuation sub-mode (29 latches to upper).
        static const char PunctChars[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
        for (int I = 0; I < 25; ++I) T.Mixed[uint8_t(MixedChars[I])] = int8_t(I);
        for (int I = 0; I < 29; ++I) T.Punct[uint8_t(PunctChars[I])] = int8_t(I);
        return T;
    }();
    return Tables;
}

enum TSubMode { smUpper, smLower, smMixed, smPunct };

bool IsUpper(uint8_t C) { return C >= 'A' && C <= 'Z'; }
bool IsLower(uint8_t C) { return C >= 'a' && C <= 'z'; }
bool IsDigitByte(uint8_t C) { return C >= '0' && C <= '9'; }
bool IsMixed(uint8_t C) { return C == ' ' || SubModeTables().Mixed[C] >= 0; }
bool IsPunct(uint8_t C) { return SubModeTables().Punct[C] >= 0; }
bool IsTextByte(uint8_t C) { return (C >= 32 && C <= 126) || C == '\r' || C == '\n' || C == '\t'; }

// ---- Codeword output ------------------------------------------------------

// The codeword array grows as codewords are added and refuses any past the
// data limit, so no segment, however long, can write beyond it.
class TCodewordWriter {
public:
    explicit TCodewordWriter(std::vector<int>& Out) : FOut(Out) {}
    bool Add(int Codeword) {
        if (FFull) return false;
        if (int(FOut.size()) >= Pdf417MaxData) {
            FFull = true;
            return false;
        }
        FOut.push_back(Codeword);
        return true;
    }
    bool Full() const { return FFull; }

private:
    std::vector<int>& FOut;
    bool FFull = false;
};

// Text compaction: sub-mode values paired into codewords h × 30 + l.
class TTextCompactor {
public:
    explicit TTextCompactor(TCodewordWriter& Out) : FOut(Out) {}

    void Run(const uint8_t* P, int N) {
        const TSubModeTables& T = SubModeTables();
        auto PunctAt = [&](int I) { return I < N && IsPunct(P[I]); };
        auto UpperAt = [&](int I) { return I < N && IsUpper(P[I]); };
        int I = 0;
        while (I < N && !FOut.Full()) {
            const uint8_t C = P[I];
            const bool Upper = IsUpper(C) || C == ' ';
            const bool Lower = IsLower(C) || C == ' ';
            const bool Mixed = IsMixed(C);
            const bool Punct = IsPunct(C);
            if (!Upper && !Lower && !Mixed && !Punct) {
                ByteShift(C);
                ++I;
                continue;
            }
            switch (FMode) {
                case smUpper:
                    if (Upper) {
                        Value(C == ' ' ? 26 : C - 'A');
                    } else if (Lower) {
                        Value(27);
                        FMode = smLower;
                        continue;
                    } else if (Mixed) {
                        Value(28);
                        FMode = smMixed;
                        continue;
                    } else {
                        PunctFromLetters(C, PunctAt(I + 1));
                    }
                    break;
                case smLower:
                    if (Lower) {
                        Value(C == ' ' ? 26 : C - 'a');
                    } else if (Upper) {
                        if (UpperAt(I + 1) && UpperAt(I + 2)) {
                            Value(28);
                            Value(28);
                            FMode = smUpper;
                            continue;
                        }
                        Value(27);
                        Value(C - 'A');
                    } else if (Mixed) {
                        Value(28);
                        FMode = smMixed;
                        continue;
                    } else {
                        PunctFromLetters(C, PunctAt(I + 1));
                    }
                    break;
                case smMixed:
                    if (Mixed) {
                        Value(C == ' ' ? 26 : T.Mixed[C]);
                    } else if (Lower) {
                        Value(27);
                        FMode = smLower;
                        continue;
                    } else if (Upper) {
                        Value(28);
                        FMode = smUpper;
                        continue;
                    } else if (PunctAt(I + 1)) {
                        Value(25);
                        FMode = smPunct;
                        continue;
                    } else {
                        Value(29);
                        Value(T.Punct[C]);
                    }
                    break;
                case smPunct:
                    if (Punct) {
                        Value(T.Punct[C]);
                    } else {
                        Value(29);
                        FMode = smUpper;
                        continue;
                    }
                    break;
            }
            ++I;
        }
        if (FPending >= 0) Value(29);
    }

private:
    void Value(int V) {
        if (FPending < 0) {
            FPending = V;
            return;
        }
        FOut.Add(FPending * 30 + V);
        FPending = -1;
    }
    // From upper or lower case: a run of punctuation latches, one byte is
    // shifted.
    void PunctFromLetters(uint8_t C, bool NextPunct) {
        if (NextPunct) {
            Value(28);
            Value(25);
            FMode = smPunct;
            Value(SubModeTables().Punct[C]);
        } else {
            Value(29);
            Value(SubModeTables().Punct[C]);
        }
    }
    // A byte no sub-mode holds goes as a byte shift; an open pair is closed
    // first with 29, which in punctuation returns to upper case.
    void ByteShift(uint8_t C) {
        if (FPending >= 0) {
            Value(29);
            if (FMode == smPunct) FMode = smUpper;
        }
        FOut.Add(CwByteShift);
        FOut.Add(C);
    }

    TCodewordWriter& FOut;
    TSubMode FMode = smUpper;
    int FPending = -1;
};

// Numeric compaction: groups of up to 44 digits, each with a leading 1, in
// base 900.
void NumericCompaction(const uint8_t* P, int N, TCodewordWriter& Out) {
    std::array<uint8_t, 45> Digits;
    std::array<int, 16> Base900;
    for (int Start = 0; Start < N && !Out.Full(); Start += 44) {
        const int Len = std::min(44, N - Start);
        int Count = Len + 1;
        Digits[0] = 1;
        for (int I = 0; I < Len; ++I) Digits[I + 1] = uint8_t(P[Start + I] - '0');
        int Produced = 0;
        int First = 0;  // leading zeros of the dividend are skipped
        while (First < Count) {
            int Rem = 0;
            for (int I = First; I < Count; ++I) {
                const int Cur = Rem * 10 + Digits[I];
                Digits[I] = uint8_t(Cur / 900);
                Rem = Cur % 900;
            }
            Base900[Produced++] = Rem;
            while (First < Count && Digits[First] == 0) ++First;
        }
        for (int I = Produced - 1; I >= 0; --I) Out.Add(Base900[I]);
    }
}

// Byte compaction: six bytes become five base-900 codewords; the bytes
// after the last whole group one codeword each.
void ByteCompaction(const uint8_t* P, int N, TCodewordWriter& Out) {
    int I = 0;
    for (; I + 6 <= N && !Out.Full(); I += 6) {
        uint64_t V = 0;
        for (int K = 0; K < 6; ++K) V = (V << 8) | P[I + K];
        int Cw[5];
        for (int K = 4; K >= 0; --K) {
            Cw[K] = int(V % 900);
            V /= 900;
        }
        for (int K = 0; K < 5; ++K) Out.Add(Cw[K]);
    }
    for (; I < N && !Out.Full(); ++I) Out.Add(P[I]);
}

// ---- Segments ---------------------------------------------------------------

struct TSegment {
    char Kind;  // 'T' text, 'N' numeric, 'B' byte
    int Start;
    int End;  // one past the last byte
    int Length() const { return End - Start; }
};

// Cuts Text[From, To) into alternating text and byte runs.
void CutTextAndBytes(const uint8_t* P, int From, int To, std::vector<TSegment>& Out) {
    int I = From;
    while (I < To) {
        const bool Text = IsTextByte(P[I]);
        int J = I + 1;
        while (J < To && IsTextByte(P[J]) == Text) ++J;
        Out.push_back({Text ? 'T' : 'B', I, J});
        I = J;
    }
}

// What a merge rule does with a segment and the top of the stack: the kind
// of the joined segment and how many stacked segments it takes in.
struct TMerge {
    char Kind = 0;
    size_t Count = 0;
};

// One pass of a merge rule over the list, kept as a stack: each segment
// pushed is joined with the top while the rule says so, so a run of joins
// costs one pass.
template <typename F>
void MergePass(std::vector<TSegment>& List, F Rule) {
    size_t Top = 0;
    for (size_t I = 0; I < List.size(); ++I) {
        TSegment S = List[I];
        while (Top > 0) {
            const TMerge M = Rule(List, Top, S);
            if (!M.Count) break;
            Top -= M.Count;
            S = {M.Kind, List[Top].Start, S.End};
        }
        List[Top++] = S;
    }
    List.resize(Top);
}

std::vector<TSegment> MakeSegments(const uint8_t* P, int N) {
    std::vector<TSegment> List;
    List.reserve(20);
    int TextStart = 0;
    for (int I = 0; I < N;) {
        if (!IsDigitByte(P[I])) {
            ++I;
            continue;
        }
        int J = I;
        while (J < N && IsDigitByte(P[J])) ++J;
        if (J - I >= 13) {
            CutTextAndBytes(P, TextStart, I, List);
            List.push_back({'N', I, J});
            TextStart = J;
        }
        I = J;
    }
    CutTextAndBytes(P, TextStart, N, List);

    // A single byte between two text runs of 3 or more together joins them.
    MergePass(List, [](const std::vector<TSegment>& L, size_t Top, const TSegment& S) {
        if (S.Kind != 'T' || Top < 2) return TMerge{};
        const TSegment& B = L[Top - 1];
        const TSegment& T = L[Top - 2];
        if (B.Kind != 'B' || B.Length() != 1 || T.Kind != 'T') return TMerge{};
        if (T.Length() + S.Length() < 3) return TMerge{};
        return TMerge{'T', 2};
    });
    // A text run of 5 or more takes in text runs and single bytes beside it.
    auto Absorbable = [](const TSegment& S) {
        return S.Kind == 'T' || (S.Kind == 'B' && S.Length() == 1);
    };
    MergePass(List, [&](const std::vector<TSegment>& L, size_t Top, const TSegment& S) {
        const TSegment& Prev = L[Top - 1];
        if (Prev.Kind == 'T' && Prev.Length() >= 5 && Absorbable(S)) return TMerge{'T', 1};
        if (S.Kind == 'T' && S.Length() >= 5 && Absorbable(Prev)) return TMerge{'T', 1};
        return TMerge{};
    });
    // A byte run takes in byte runs and short text runs beside it.
    auto Short = [](const TSegment& S) {
        return S.Kind == 'B' || (S.Kind == 'T' && S.Length() < 5);
    };
    MergePass(List, [&](const std::vector<TSegment>& L, size_t Top, const TSegment& S) {
        const TSegment& Prev = L[Top - 1];
        if ((Prev.Kind == 'B' && Short(S)) || (S.Kind == 'B' && Short(Prev))) return TMerge{'B', 1};
        return TMerge{};
    });
    if (List.size() == 1 && List[0].Kind == 'T' && List[0].Length() >= 8 &&
        std::all_of(P + List[0].Start, P + List[0].End, [](uint8_t C) { return IsDigitByte(C); }))
        List[0].Kind = 'N';
    return List;
}

// ---- Reed-Solomon over GF(929) ------------------------------------------------

// The generator polynomial of a correction level: the product of (x - 3^i)
// for i = 1 .. 2^(level + 1), coefficients from x^0 up (the leading 1 left
// out).
const std::vector<int>& Generator(int Level) {
    static const std::array<std::vector<int>, 9> Generators = [] {
        std::array<std::vector<int>, 9> G;
        for (int L = 0; L <= 8; ++L) {
            const int K = 2 << L;
            std::vector<int> Poly(size_t(K + 1), 0);
            Poly[0] = 1;
            int Root = 1;
            for (int I = 1; I <= K; ++I) {
                Root = Root * 3 % Pdf417Prime;
                // Poly := Poly × (x - Root); Poly has degree I - 1.
                for (int J = I; J >= 0; --J) {
                    const int Lower = J > 0 ? Poly[size_t(J - 1)] : 0;
                    Poly[size_t(J)] =
                        (Lower + Pdf417Prime - Poly[size_t(J)] * Root % Pdf417Prime) % Pdf417Prime;
                }
            }
            Poly.pop_back();
            G[size_t(L)] = std::move(Poly);
        }
        return G;
    }();
    return Generators[size_t(Level)];
}

// Appends the correction codewords of Level to Codewords: the negated
// remainder of data × x^k divided by the generator, highest degree first.
void AppendCorrection(std::vector<int>& Codewords, int Level) {
    const std::vector<int>& G = Generator(Level);
    const int K = int(G.size());
    std::vector<int> Rem(size_t(K), 0);  // Rem[j]: coefficient of x^j
    for (int D : Codewords) {
        const int T = (D + Rem[size_t(K - 1)]) % Pdf417Prime;
        for (int J = K - 1; J > 0; --J)
            Rem[size_t(J)] =
                (Rem[size_t(J - 1)] + Pdf417Prime - T * G[size_t(J)] % Pdf417Prime) % Pdf417Prime;
        Rem[0] = (Pdf417Prime - T * G[0] % Pdf417Prime) % Pdf417Prime;
    }
    for (int J = K - 1; J >= 0; --J)
        Codewords.push_back((Pdf417Prime - Rem[size_t(J)]) % Pdf417Prime);
}

// ---- Layout and rendering -----------------------------------------------------

int CorrectionCount(int Level) { return 2 << Level; }

// The largest level whose correction codewords fit in Room.
int LevelForRoom(int Level, int Room) {
    while (Level > 0 && CorrectionCount(Level) > Room) --Level;
    return Level;
}

// Over 928 places the symbol falls back to one of the two full shapes.
void CapShape(int& Columns, int& Rows) {
    if (Columns * Rows <= TPDF417EncoderState::MaxCodewords) return;
    if (Columns < 22) {
        Columns = 16;
        Rows = 58;
    } else {
        Columns = 29;
        Rows = 32;
    }
}

void RowsForColumns(int Tot, int& Columns, int& Rows) {
    Rows = std::max(3, (Tot - 1) / Columns + 1);
    if (Rows > 90) {
        Rows = 90;
        Columns = (Tot - 1) / 90 + 1;
    }
}

void Layout(TPDF417EncoderState& S, int Needed) {
    int Columns = std::clamp(S.Columns, 1, 30);
    int Rows = std::clamp(S.Rows, 3, 90);
    if (S.Options & TPDF417EncoderState::lfFixedRect) {
        CapShape(Columns, Rows);
        if (Columns * Rows < Needed) RowsForColumns(Needed, Columns, Rows);
    } else if (S.Options & TPDF417EncoderState::lfFixedColumns) {
        RowsForColumns(Needed, Columns, Rows);
    } else if (S.Options & TPDF417EncoderState::lfFixedRows) {
        Columns = (Needed - 1) / Rows + 1;
        if (Columns > 30) {
            Columns = 30;
            Rows = (Needed - 1) / 30 + 1;
        }
    } else {
        const double A = std::clamp(S.AspectRatio, 0.001, 1000.0);
        const double B = 73 * A - 4;
        const double C = (-B + std::sqrt(B * B + 68 * A * S.YHeight * Needed)) / (34 * A) + 0.5;
        Columns = std::clamp(int(C), 1, 30);
        RowsForColumns(Needed, Columns, Rows);
    }
    CapShape(Columns, Rows);
    S.Columns = Columns;
    S.Rows = Rows;
}

void PutBits(uint8_t* Row, int& Pos, uint32_t Pattern, int Width) {
    for (int I = Width - 1; I >= 0; --I, ++Pos)
        if (Pattern & (1u << I)) Row[Pos >> 3] |= uint8_t(0x80 >> (Pos & 7));
}

void Render(TPDF417EncoderState& S, int Level) {
    const int Columns = S.Columns, Rows = S.Rows;
    S.BitColumns = 17 * Columns + 69;
    S.BitRowBytes = (S.BitColumns + 7) / 8;
    S.Bits.assign(size_t(S.BitRowBytes) * size_t(Rows), 0);
    for (int R = 0; R < Rows; ++R) {
        const int Cluster = R % 3;
        const int Base = 30 * (R / 3);
        int Left = 0, Right = 0;
        switch (Cluster) {
            case 0:
                Left = Base + (Rows - 1) / 3;
                Right = Base + Columns - 1;
                break;
            case 1:
                Left = Base + Level * 3 + (Rows - 1) % 3;
                Right = Base + (Rows - 1) / 3;
                break;
            default:
                Left = Base + Columns - 1;
                Right = Base + Level * 3 + (Rows - 1) % 3;
                break;
        }
        const uint32_t* Patterns = pdf417::ClusterPatterns[Cluster];
        uint8_t* Row = S.Bits.data() + size_t(R) * size_t(S.BitRowBytes);
        int Pos = 0;
        PutBits(Row, Pos, StartPattern, 17);
        PutBits(Row, Pos, Patterns[Left], 17);
        for (int C = 0; C < Columns; ++C)
            PutBits(Row, Pos, Patterns[S.Codewords[size_t(R * Columns + C)]], 17);
        PutBits(Row, Pos, Patterns[Right], 17);
        PutBits(Row, Pos, StopPattern, 18);
    }
}

}  // namespace

bool EncodePDF417(TPDF417EncoderState& S) {
    S.Error = 0;
    S.Codewords.clear();
    S.Bits.clear();
    S.BitRowBytes = S.BitColumns = 0;
    S.DataCodewords = 0;
    if (S.Text.size() > TPDF417EncoderState::MaxTextBytes) {
        S.Error = 1;
        return false;
    }
    const auto* P = reinterpret_cast<const uint8_t*>(S.Text.data());
    const int N = int(S.Text.size());

    S.Codewords.reserve(TPDF417EncoderState::MaxCodewords);
    S.Codewords.push_back(0);  // the length descriptor, set below
    TCodewordWriter Out(S.Codewords);
    const std::vector<TSegment> Segments = MakeSegments(P, N);
    for (size_t I = 0; I < Segments.size() && !Out.Full(); ++I) {
        const TSegment& Seg = Segments[I];
        switch (Seg.Kind) {
            case 'T': {
                if (I > 0) Out.Add(CwTextLatch);
                TTextCompactor Text(Out);
                Text.Run(P + Seg.Start, Seg.Length());
                break;
            }
            case 'N':
                Out.Add(CwNumericLatch);
                NumericCompaction(P + Seg.Start, Seg.Length(), Out);
                break;
            default:
                Out.Add(Seg.Length() % 6 == 0 ? CwByteLatch6 : CwByteLatch);
                ByteCompaction(P + Seg.Start, Seg.Length(), Out);
                break;
        }
    }
    if (Out.Full()) {
        S.Error = 1;
        S.Codewords.clear();
        return false;
    }

    const int Data = int(S.Codewords.size());
    const int Room = TPDF417EncoderState::MaxCodewords - Data;
    int Level;
    if (S.Options & TPDF417EncoderState::lfErrorLevel)
        Level = std::clamp(S.ErrorLevel, 0, 8);
    else
        Level = Data <= 40 ? 2 : Data <= 160 ? 3 : Data <= 320 ? 4 : 5;
    Level = LevelForRoom(Level, Room);

    Layout(S, Data + CorrectionCount(Level));
    const int Tot = S.Columns * S.Rows;
    Level = LevelForRoom(8, Tot - Data);
    S.ErrorLevel = Level;
    const int Filled = Tot - CorrectionCount(Level);
    S.Codewords.resize(size_t(Filled), CwTextLatch);
    S.Codewords[0] = Filled;
    S.DataCodewords = Filled;
    AppendCorrection(S.Codewords, Level);
    Render(S, Level);
    return true;
}

// ---- TPDF417BarcodeVCL ------------------------------------------------------

TPDF417BarcodeVCL::TPDF417BarcodeVCL(TDeferred)
    : FMemoryBitmap(0, 0, pf1bit), FBitmap(0, 0, pf1bit) {}

TPDF417BarcodeVCL::TPDF417BarcodeVCL() : TPDF417BarcodeVCL(TDeferred{}) { UpdateBitmap(); }

TPDF417BarcodeVCL::~TPDF417BarcodeVCL() = default;

void TPDF417BarcodeVCL::SetText(std::string Text) {
    FText = std::move(Text);
    UpdateBitmap();
}

void TPDF417BarcodeVCL::SetErrorLevel(int Value) {
    FErrorLevel = Value < 0 || Value > 8 ? 0 : Value;
    UpdateBitmap();
}

void TPDF417BarcodeVCL::SetFixedColumn(int Value) {
    FFixedColumn = std::max(0, Value);
    if (FOptions & poFixedColumn) UpdateBitmap();
}

void TPDF417BarcodeVCL::SetFixedRow(int Value) {
    FFixedRow = std::max(0, Value);
    if (FOptions & poFixedRow) UpdateBitmap();
}

void TPDF417BarcodeVCL::SetOptions(TPDF417Options Value) {
    FOptions = Value & (poAutoErrorLevel | poFixedColumn | poFixedRow);
    UpdateBitmap();
}

void TPDF417BarcodeVCL::SetLineHeight(int Value) {
    FLineHeight = Value < 1 || Value > 10 ? 3 : Value;
    FBitmapStale = true;
}

void TPDF417BarcodeVCL::SetDotSize(int Value) {
    FDotSize = std::max(1, Value);
    FBitmapStale = true;
}

void TPDF417BarcodeVCL::UpdateBitmap() {
    FTextTooBig = false;
    FBitmapStale = true;
    if (FText.empty()) {
        FMemoryBitmap.SetSize(0, 0);
        return;
    }
    TPDF417EncoderState S;
    S.Text = FText;
    if (!(FOptions & poAutoErrorLevel)) {
        S.Options |= TPDF417EncoderState::lfErrorLevel;
        S.ErrorLevel = FErrorLevel;
    }
    S.Columns = FFixedColumn;
    S.Rows = FFixedRow;
    const bool FixedCols = FOptions & poFixedColumn, FixedRows = FOptions & poFixedRow;
    if (FixedCols && FixedRows)
        S.Options |= TPDF417EncoderState::lfFixedRect;
    else if (FixedCols)
        S.Options |= TPDF417EncoderState::lfFixedColumns;
    else if (FixedRows)
        S.Options |= TPDF417EncoderState::lfFixedRows;
    if (!EncodePDF417(S)) {
        FTextTooBig = true;  // the previous image stays
        return;
    }
    // Palette index 0 is black (dark), 1 white; the bit image's set bits
    // are dark, so each row is its bit row inverted, padding bits included.
    FMemoryBitmap = TBitmap(S.BitColumns, S.Rows, pf1bit);
    for (int R = 0; R < S.Rows; ++R) {
        uint8_t* Line = FMemoryBitmap.ScanLine(R);
        const uint8_t* Bits = S.Bits.data() + size_t(R) * size_t(S.BitRowBytes);
        for (int B = 0; B < S.BitRowBytes; ++B) Line[B] = uint8_t(~Bits[B]);
    }
}

const TBitmap& TPDF417BarcodeVCL::GetBitmap() {
    if (!FBitmapStale) return FBitmap;
    FBitmapStale = false;
    const int W = FMemoryBitmap.Width(), H = FMemoryBitmap.Height();
    const int Across = FDotSize, Down = FLineHeight * FDotSize;
    FBitmap = TBitmap(W * Across, H * Down, pf1bit);
    for (int Y = 0; Y < H * Down; ++Y) {
        const uint8_t* Src = FMemoryBitmap.ScanLine(Y / Down);
        uint8_t* Dst = FBitmap.ScanLine(Y);
        std::memset(Dst, 0, FBitmap.BytesPerScanLine());
        for (int X = 0; X < W * Across; ++X) {
            const int S = X / Across;
            if (Src[S >> 3] & (0x80 >> (S & 7))) Dst[X >> 3] |= uint8_t(0x80 >> (X & 7));
        }
    }
    return FBitmap;
}

namespace {

// Device pixels per module for AutoZoom: printers answer their resolution,
// any other context counts as the screen.
int AutoZoomFor(HDC DC, int Index) {
    int Dpi = GetDeviceCaps(DC, Index);
    if (Dpi <= 0) Dpi = platform::ScreenPixelsPerInch();
    return std::max(1, int(std::lround(Dpi / 100.0)));
}

}  // namespace

void TPDF417BarcodeVCL::DrawScaled(HDC DC, int X, int Y, int Zoom, bool AutoZoom,
                                   const RECT* Clip) {
    if (FMemoryBitmap.Empty()) return;
    const int ZoomX = AutoZoom ? AutoZoomFor(DC, LOGPIXELSX) : std::max(1, Zoom);
    const int ZoomY = AutoZoom ? AutoZoomFor(DC, LOGPIXELSY) : std::max(1, Zoom);
    const int64_t W = int64_t(FMemoryBitmap.Width()) * ZoomX * FDotSize;
    const int64_t H = int64_t(FMemoryBitmap.Height()) * ZoomY * FDotSize * FLineHeight;
    if (W > INT32_MAX || H > INT32_MAX) return;
    HDC Source = CreateCompatibleDC(DC);
    if (!Source) return;
    HGDIOBJ Old = SelectObject(Source, FMemoryBitmap.Handle());
    const int Saved = SaveDC(DC);
    SetTextColor(DC, 0x000000);
    SetBkColor(DC, 0xFFFFFF);
    if (Clip) IntersectClipRect(DC, Clip->left, Clip->top, Clip->right, Clip->bottom);
    StretchBlt(DC, X, Y, int(W), int(H), Source, 0, 0, FMemoryBitmap.Width(),
               FMemoryBitmap.Height(), SRCCOPY);
    if (Saved > 0) RestoreDC(DC, Saved);
    SelectObject(Source, Old);
    DeleteDC(Source);
}

void TPDF417BarcodeVCL::DrawTo(HDC DC, int X, int Y, int Zoom, bool AutoZoom) {
    DrawScaled(DC, X, Y, Zoom, AutoZoom, nullptr);
}

void TPDF417BarcodeVCL::DrawToRect(HDC DC, const RECT& R, int Zoom, bool AutoZoom) {
    DrawScaled(DC, R.left, R.top, Zoom, AutoZoom, &R);
}

// ---- TKorbexPDFLibraryPDF417 --------------------------------------------------

bool TKorbexPDFLibraryPDF417::Encode(std::u16string_view Source) {
    TPDF417BarcodeVCL Vcl{TPDF417BarcodeVCL::TDeferred{}};
    if (FErrorLevel >= 0) {
        Vcl.FErrorLevel = FErrorLevel > 8 ? 0 : FErrorLevel;
        Vcl.FOptions &= ~poAutoErrorLevel;
    }
    if (FFixedCols > 0) {
        Vcl.FFixedColumn = FFixedCols;
        Vcl.FOptions |= poFixedColumn;
    }
    if (FFixedRows > 0) {
        Vcl.FFixedRow = FFixedRows;
        Vcl.FOptions |= poFixedRow;
    }
    Vcl.FText = WideToAnsi(Source);
    Vcl.UpdateBitmap();
    if (Vcl.FTextTooBig) return false;
    const TBitmap& Image = Vcl.FMemoryBitmap;
    FCols = Image.Width();
    FRows = Image.Height();
    FData.resize(size_t(FRows) * size_t(FCols));
    for (int R = 0; R < FRows; ++R) {
        const uint8_t* Line = Image.ScanLine(R);
        uint8_t* Out = FData.data() + size_t(R) * size_t(FCols);
        for (int C = 0; C < FCols; ++C) Out[C] = (Line[C >> 3] >> (7 - (C & 7))) & 1;
    }
    return true;
}

bool TKorbexPDFLibraryPDF417::GetModule(int Row, int Col) const {
    if (Row < 1 || Row > FRows || Col < 1 || Col > FCols) return false;
    return FData[size_t(Row - 1) * size_t(FCols) + size_t(Col - 1)] == 0;
}

}  // namespace velmo
