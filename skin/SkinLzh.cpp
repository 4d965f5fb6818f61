#include "skin/SkinLzh.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace velmo {

namespace {

constexpr int N = 4096;                      // ring size
constexpr int F = 60;                        // look-ahead
constexpr int THRESHOLD = 2;                 // matches up to this length are sent as literals
constexpr int NIL = N;                       // empty link of the search tree
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = N_CHAR * 2 - 1;            // tree nodes
constexpr int R = T - 1;                     // root
constexpr unsigned MAX_FREQ = 0x8000;

const char* const NoMemoryMessage = "LZH : Cannot get memory for dictionary tables";

// The prefix code of the upper six bits of a distance, and its inverse
// indexed by the next eight input bits.
struct TPositionCode {
    uint8_t p_len[64];
    uint8_t p_code[64];
    uint8_t d_code[256];
    uint8_t d_len[256];
};

const TPositionCode& PositionCode() {
    static const TPositionCode Code = [] {
        TPositionCode C{};
        // 1 value of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8;
        // codes assigned in increasing order within each length.
        static const int Counts[6] = {1, 3, 8, 12, 24, 16};
        int Value = 0;
        unsigned Next = 0;
        for (int L = 3; L <= 8; ++L) {
            for (int K = 0; K < Counts[L - 3]; ++K, ++Value, ++Next) {
                C.p_len[Value] = uint8_t(L);
                C.p_code[Value] = uint8_t(Next << (8 - L));
            }
            Next <<= 1;
        }
        for (int V = 0; V < 64; ++V) {
            const int Span = 1 << (8 - C.p_len[V]);
            for (int B = 0; B < Span; ++B) {
                C.d_code[C.p_code[V] + B] = uint8_t(V);
                C.d_len[C.p_code[V] + B] = C.p_len[V];
            }
        }
        return C;
    }();
    return Code;
}

// The tables of one run: the ring with its mirrored tail, the search trees
// and the Huffman tree.
struct TTables {
    uint8_t text_buf[N + F - 1];
    int16_t lson[N + 1];
    int16_t rson[N + 257];
    int16_t dad[N + 1];
    uint16_t freq[T + 1];
    int16_t prnt[T + N_CHAR];
    int16_t son[T];
};

std::unique_ptr<TTables> NewTables() {
    try {
        auto Tables = std::make_unique<TTables>();
        std::memset(Tables.get(), 0, sizeof(TTables));
        return Tables;
    } catch (const std::bad_alloc&) {
        throw ElzhException(NoMemoryMessage);
    }
}

void StartHuff(TTables& W) {
    for (int I = 0; I < N_CHAR; ++I) {
        W.freq[I] = 1;
        W.son[I] = int16_t(I + T);
        W.prnt[I + T] = int16_t(I);
    }
    for (int I = 0, J = N_CHAR; J <= R; I += 2, ++J) {
        W.freq[J] = uint16_t(W.freq[I] + W.freq[I + 1]);
        W.son[J] = int16_t(I);
        W.prnt[I] = W.prnt[I + 1] = int16_t(J);
    }
    W.freq[T] = 0xFFFF;
    W.prnt[R] = 0;
}

// Halves the frequencies and builds the internal nodes again.
void Reconstruct(TTables& W) {
    int J = 0;
    for (int I = 0; I < T; ++I) {
        if (W.son[I] >= T) {
            W.freq[J] = uint16_t((W.freq[I] + 1) / 2);
            W.son[J] = W.son[I];
            ++J;
        }
    }
    for (int I = 0, Jn = N_CHAR; Jn < T; I += 2, ++Jn) {
        const unsigned Fsum = unsigned(W.freq[I]) + W.freq[I + 1];
        W.freq[Jn] = uint16_t(Fsum);
        int K = Jn - 1;
        while (Fsum < W.freq[K]) --K;
        ++K;
        const size_t Move = size_t(Jn - K);
        std::memmove(&W.freq[K + 1], &W.freq[K], Move * sizeof(W.freq[0]));
        W.freq[K] = uint16_t(Fsum);
        std::memmove(&W.son[K + 1], &W.son[K], Move * sizeof(W.son[0]));
        W.son[K] = int16_t(I);
    }
    for (int I = 0; I < T; ++I) {
        const int K = W.son[I];
        if (K >= T)
            W.prnt[K] = int16_t(I);
        else
            W.prnt[K] = W.prnt[K + 1] = int16_t(I);
    }
}

// Counts symbol C and keeps the sibling property.
void Update(TTables& W, int C) {
    if (W.freq[R] == MAX_FREQ) Reconstruct(W);
    C = W.prnt[C + T];
    do {
        const unsigned K = ++W.freq[C];
        int L = C + 1;
        if (K > W.freq[L]) {
            while (K > W.freq[++L]) {
            }
            --L;
            W.freq[C] = W.freq[L];
            W.freq[L] = uint16_t(K);
            const int I = W.son[C];
            W.prnt[I] = int16_t(L);
            if (I < T) W.prnt[I + 1] = int16_t(L);
            const int J = W.son[L];
            W.son[L] = int16_t(I);
            W.prnt[J] = int16_t(C);
            if (J < T) W.prnt[J + 1] = int16_t(C);
            W.son[C] = int16_t(J);
            C = L;
        }
    } while ((C = W.prnt[C]) != 0);
}

// ---- Encoder ----

template <class TSource, class TSink>
class TEncoder {
public:
    TEncoder(TTables& W, TSource& Src, TSink& Out) : W(W), Src(Src), Out(Out) {}

    void InitTree() {
        for (int I = N + 1; I <= N + 256; ++I) W.rson[I] = NIL;
        for (int I = 0; I < N; ++I) W.dad[I] = NIL;
    }

    void InsertNode(int Rp) {
        int Cmp = 1;
        const uint8_t* Key = &W.text_buf[Rp];
        int P = N + 1 + Key[0];
        W.rson[Rp] = W.lson[Rp] = NIL;
        MatchLength = 0;
        for (;;) {
            if (Cmp >= 0) {
                if (W.rson[P] != NIL) {
                    P = W.rson[P];
                } else {
                    W.rson[P] = int16_t(Rp);
                    W.dad[Rp] = int16_t(P);
                    return;
                }
            } else {
                if (W.lson[P] != NIL) {
                    P = W.lson[P];
                } else {
                    W.lson[P] = int16_t(Rp);
                    W.dad[Rp] = int16_t(P);
                    return;
                }
            }
            int I = 1;
            for (; I < F; ++I)
                if ((Cmp = int(Key[I]) - int(W.text_buf[P + I])) != 0) break;
            if (I > THRESHOLD) {
                const int D = ((Rp - P) & (N - 1)) - 1;
                if (I > MatchLength) {
                    MatchPosition = D;
                    if ((MatchLength = I) >= F) break;
                } else if (I == MatchLength && D < MatchPosition) {
                    MatchPosition = D;
                }
            }
        }
        // A full match: the new string takes the old one's place.
        W.dad[Rp] = W.dad[P];
        W.lson[Rp] = W.lson[P];
        W.rson[Rp] = W.rson[P];
        W.dad[W.lson[P]] = int16_t(Rp);
        W.dad[W.rson[P]] = int16_t(Rp);
        if (W.rson[W.dad[P]] == P)
            W.rson[W.dad[P]] = int16_t(Rp);
        else
            W.lson[W.dad[P]] = int16_t(Rp);
        W.dad[P] = NIL;
    }

    void DeleteNode(int P) {
        if (W.dad[P] == NIL) return;
        int Q;
        if (W.rson[P] == NIL) {
            Q = W.lson[P];
        } else if (W.lson[P] == NIL) {
            Q = W.rson[P];
        } else {
            Q = W.lson[P];
            if (W.rson[Q] != NIL) {
                do {
                    Q = W.rson[Q];
                } while (W.rson[Q] != NIL);
                W.rson[W.dad[Q]] = W.lson[Q];
                W.dad[W.lson[Q]] = W.dad[Q];
                W.lson[Q] = W.lson[P];
                W.dad[W.lson[P]] = int16_t(Q);
            }
            W.rson[Q] = W.rson[P];
            W.dad[W.rson[P]] = int16_t(Q);
        }
        W.dad[Q] = W.dad[P];
        if (W.rson[W.dad[P]] == P)
            W.rson[W.dad[P]] = int16_t(Q);
        else
            W.lson[W.dad[P]] = int16_t(Q);
        W.dad[P] = NIL;
    }

    // Bits most significant first.
    void PutBits(unsigned Value, int Count) {
        for (int I = Count - 1; I >= 0; --I) {
            Acc = (Acc << 1) | ((Value >> I) & 1);
            if (++AccBits == 8) {
                Out.Put(uint8_t(Acc));
                ++CodeSize;
                Acc = 0;
                AccBits = 0;
            }
        }
    }

    void EncodeChar(int C) {
        // The path from the root down to the leaf, collected upwards. Codes
        // longer than 16 bits are sent whole.
        uint8_t Path[T];
        int Depth = 0;
        int K = W.prnt[C + T];
        do {
            Path[Depth++] = uint8_t(K & 1);
        } while ((K = W.prnt[K]) != R);
        unsigned Word = 0;
        for (int I = Depth - 1; I >= 0; --I) {
            PutBits(Path[I], 1);
            if (Depth - 1 - I < 16) Word |= unsigned(Path[I]) << (15 - (Depth - 1 - I));
        }
        LastCode = uint16_t(Word);
        LastLen = uint16_t(Depth);
        Update(W, C);
    }

    void EncodePosition(unsigned C) {
        const TPositionCode& P = PositionCode();
        const unsigned I = C >> 6;
        PutBits(unsigned(P.p_code[I]) >> (8 - P.p_len[I]), P.p_len[I]);
        PutBits(C & 0x3F, 6);
    }

    int64_t Run() {
        StartHuff(W);
        InitTree();
        int S = 0;
        int Rp = N - F;
        std::memset(W.text_buf, ' ', size_t(Rp));
        int Len = 0;
        for (; Len < F; ++Len) {
            const int C = Src.Get();
            if (C < 0) break;
            W.text_buf[Rp + Len] = uint8_t(C);
        }
        int64_t TextSize = Len;
        for (int I = 1; I <= F; ++I) InsertNode(Rp - I);
        InsertNode(Rp);
        do {
            if (MatchLength > Len) MatchLength = Len;
            if (MatchLength <= THRESHOLD) {
                MatchLength = 1;
                EncodeChar(W.text_buf[Rp]);
            } else {
                EncodeChar(255 - THRESHOLD + MatchLength);
                EncodePosition(unsigned(MatchPosition));
            }
            const int LastMatchLength = MatchLength;
            int I = 0;
            for (; I < LastMatchLength; ++I) {
                const int C = Src.Get();
                if (C < 0) break;
                DeleteNode(S);
                W.text_buf[S] = uint8_t(C);
                if (S < F - 1) W.text_buf[S + N] = uint8_t(C);
                S = (S + 1) & (N - 1);
                Rp = (Rp + 1) & (N - 1);
                InsertNode(Rp);
            }
            TextSize += I;
            while (I++ < LastMatchLength) {
                DeleteNode(S);
                S = (S + 1) & (N - 1);
                Rp = (Rp + 1) & (N - 1);
                if (--Len) InsertNode(Rp);
            }
        } while (Len > 0);
        if (AccBits > 0) {
            Out.Put(uint8_t(Acc << (8 - AccBits)));
            ++CodeSize;
        }
        return TextSize;
    }

    int MatchPosition = 0, MatchLength = 0;
    uint16_t LastCode = 0, LastLen = 0;
    int64_t CodeSize = 0;

private:
    TTables& W;
    TSource& Src;
    TSink& Out;
    unsigned Acc = 0;
    int AccBits = 0;
};

// ---- Decoder ----

template <class TSource, class TSink>
class TDecoder {
public:
    TDecoder(TTables& W, TSource& Src, TSink& Out) : W(W), Src(Src), Out(Out) {}

    // Input past the end reads as zero bits; each such byte is counted.
    int GetBit() {
        if (AccBits == 0) {
            int C = Src.Get();
            if (C < 0) {
                C = 0;
                ++Overrun;
            }
            Acc = unsigned(C);
            AccBits = 8;
        }
        --AccBits;
        return int((Acc >> AccBits) & 1);
    }

    int DecodeChar() {
        int C = W.son[R];
        while (C < T) {
            C += GetBit();
            C = W.son[C];
        }
        C -= T;
        Update(W, C);
        return C;
    }

    unsigned DecodePosition() {
        const TPositionCode& P = PositionCode();
        unsigned I = 0;
        for (int K = 0; K < 8; ++K) I = (I << 1) | unsigned(GetBit());
        const unsigned C = unsigned(P.d_code[I]) << 6;
        int J = P.d_len[I] - 2;
        while (J-- > 0) I = (I << 1) + unsigned(GetBit());
        return C | (I & 0x3F);
    }

    void Run(uint32_t TextSize, int64_t Limit) {
        StartHuff(W);
        std::memset(W.text_buf, ' ', size_t(N - F));
        int Rp = N - F;
        while (Written < int64_t(TextSize) && Written < Limit) {
            const int C = DecodeChar();
            if (Overrun > TLZH::MaxOverrun) break;
            if (C < 256) {
                Out.Put(uint8_t(C));
                W.text_buf[Rp] = uint8_t(C);
                Rp = (Rp + 1) & (N - 1);
                ++Written;
            } else {
                const int From = int((unsigned(Rp) - DecodePosition() - 1) & (N - 1));
                if (Overrun > TLZH::MaxOverrun) break;
                const int Count = C - 255 + THRESHOLD;
                for (int K = 0; K < Count; ++K) {
                    const uint8_t B = W.text_buf[(From + K) & (N - 1)];
                    Out.Put(B);
                    W.text_buf[Rp] = B;
                    Rp = (Rp + 1) & (N - 1);
                }
                Written += Count;
            }
        }
    }

    int64_t Overrun = 0;
    int64_t Written = 0;

private:
    TTables& W;
    TSource& Src;
    TSink& Out;
    unsigned Acc = 0;
    int AccBits = 0;
};

// ---- Sources and sinks ----

struct TBufferSource {
    const uint8_t* P;
    const uint8_t* End;
    int Get() { return P < End ? *P++ : -1; }
    size_t Consumed(const char* Start) const {
        return size_t(reinterpret_cast<const char*>(P) - Start);
    }
};

struct TStringSink {
    std::string& Out;
    void Put(uint8_t B) { Out.push_back(char(B)); }
};

struct TCallbackSource {
    const TReadProc& Proc;
    int Get() {
        uint8_t B = 0;
        uint16_t Got = 0;
        Proc(&B, 1, Got);
        return Got ? B : -1;
    }
};

struct TCallbackSink {
    const TWriteProc& Proc;
    void Put(uint8_t B) {
        uint16_t Got = 0;
        Proc(&B, 1, Got);
    }
};

// One allocation for the whole output, but never more than the input can
// expand to: a match takes at least ten bits (a one-bit symbol, nine of
// position) for at most 60 bytes, so 48 bytes per input byte.
void ReserveOutput(std::string& Out, size_t InputSize, uint32_t TextSize, int64_t Limit) {
    Out.reserve(size_t(std::min<int64_t>({int64_t(TextSize), Limit, int64_t(InputSize) * 48 + 64})));
}

TBufferSource SourceOf(std::string_view Data) {
    const auto* P = reinterpret_cast<const uint8_t*>(Data.data());
    return TBufferSource{P, P + Data.size()};
}

}  // namespace

void TLZH::LZHPack(int32_t& Bytes_Written, const TReadProc& GetBytes, const TWriteProc& PutBytes) {
    auto Tables = NewTables();
    TCallbackSource Src{GetBytes};
    TCallbackSink Out{PutBytes};
    TEncoder<TCallbackSource, TCallbackSink> E(*Tables, Src, Out);
    textsize = int32_t(E.Run());
    codesize = int32_t(E.CodeSize);
    code = E.LastCode;
    len = E.LastLen;
    match_position = int16_t(E.MatchPosition);
    match_length = int16_t(E.MatchLength);
    Bytes_Written = textsize;
}

void TLZH::LZHUnpack(uint32_t TextSize, const TReadProc& GetBytes, const TWriteProc& PutBytes,
                     int64_t Limit) {
    auto Tables = NewTables();
    TCallbackSource Src{GetBytes};
    TCallbackSink Out{PutBytes};
    TDecoder<TCallbackSource, TCallbackSink> D(*Tables, Src, Out);
    D.Run(TextSize, Limit);
    Overrun = D.Overrun;
    Written = D.Written;
}

void TLZH::GetBlockStream(void* Buffer, uint16_t NBytes, uint16_t& Bytes_Got) {
    Bytes_Got = 0;
    if (!StreamIn) return;
    const int64_t Left = StreamIn->Size() - StreamIn->Position();
    const int64_t Want = Left < NBytes ? (Left > 0 ? Left : 0) : NBytes;
    Bytes_Got = uint16_t(StreamIn->Read(Buffer, Want));
}

void TLZH::PutBlockStream(const void* Buffer, uint16_t NBytes, uint16_t& Bytes_Got) {
    if (StreamOut) StreamOut->WriteBuffer(Buffer, NBytes);
    Bytes_Got = NBytes;
}

std::string TLZH::Pack(std::string_view Data) {
    auto Tables = NewTables();
    TBufferSource Src = SourceOf(Data);
    std::string Out;
    Out.reserve(Data.size() / 2 + 16);
    TStringSink Sink{Out};
    TEncoder<TBufferSource, TStringSink> E(*Tables, Src, Sink);
    E.Run();
    return Out;
}

TLZH::TUnpacked TLZH::Unpack(std::string_view Packed, uint32_t TextSize, int64_t Limit) {
    auto Tables = NewTables();
    TBufferSource Src = SourceOf(Packed);
    TUnpacked Result;
    ReserveOutput(Result.Data, Packed.size(), TextSize, Limit);
    TStringSink Sink{Result.Data};
    TDecoder<TBufferSource, TStringSink> D(*Tables, Src, Sink);
    D.Run(TextSize, Limit);
    Result.Complete = D.Written >= int64_t(TextSize);
    if (Result.Data.size() > TextSize) Result.Data.resize(TextSize);
    return Result;
}

namespace {

// The bytes of a memory stream from its position on.
std::string_view UnreadBytes(TMemoryStream& In) {
    const int64_t Pos = In.Position();
    const int64_t Size = In.Size();
    return Pos < Size ? std::string_view(In.Memory() + Pos, size_t(Size - Pos)) : std::string_view();
}

}  // namespace

void TLZH::PackStreams(int32_t& Bytes_Written) {
    auto* In = dynamic_cast<TMemoryStream*>(StreamIn);
    auto* Out = dynamic_cast<TMemoryStream*>(StreamOut);
    if (In && Out) {
        const std::string_view Data = UnreadBytes(*In);
        auto Tables = NewTables();
        TBufferSource Src = SourceOf(Data);
        std::string Packed;
        Packed.reserve(Data.size() / 2 + 16);
        TStringSink Sink{Packed};
        TEncoder<TBufferSource, TStringSink> E(*Tables, Src, Sink);
        textsize = int32_t(E.Run());
        codesize = int32_t(E.CodeSize);
        code = E.LastCode;
        len = E.LastLen;
        match_position = int16_t(E.MatchPosition);
        match_length = int16_t(E.MatchLength);
        In->Seek(0, soEnd);
        Out->WriteBuffer(Packed);
        Bytes_Written = textsize;
        return;
    }
    LZHPack(
        Bytes_Written, [this](void* B, uint16_t N, uint16_t& Got) { GetBlockStream(B, N, Got); },
        [this](const void* B, uint16_t N, uint16_t& Got) { PutBlockStream(B, N, Got); });
}

void TLZH::UnpackStreams(uint32_t TextSize, int64_t Limit) {
    auto* In = dynamic_cast<TMemoryStream*>(StreamIn);
    auto* Out = dynamic_cast<TMemoryStream*>(StreamOut);
    if (In && Out) {
        const int64_t Pos = In->Position();
        const std::string_view Data = UnreadBytes(*In);
        auto Tables = NewTables();
        TBufferSource Src = SourceOf(Data);
        std::string Decoded;
        ReserveOutput(Decoded, Data.size(), TextSize, Limit);
        TStringSink Sink{Decoded};
        TDecoder<TBufferSource, TStringSink> D(*Tables, Src, Sink);
        D.Run(TextSize, Limit);
        Overrun = D.Overrun;
        Written = D.Written;
        In->Seek(Pos + int64_t(Src.Consumed(Data.data())), soBeginning);
        Out->WriteBuffer(Decoded);
        return;
    }
    LZHUnpack(
        TextSize, [this](void* B, uint16_t N, uint16_t& Got) { GetBlockStream(B, N, Got); },
        [this](const void* B, uint16_t N, uint16_t& Got) { PutBlockStream(B, N, Got); }, Limit);
}

}  // namespace velmo
