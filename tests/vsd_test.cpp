// The SD card on its own, driven the way a host controller drives it, over an
// in-memory SD image.
#include "vSD.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr uint32_t RCA_ARG = 3u << 16;      // the address the card publishes, as a command argument
constexpr uint32_t OCR_ARG = 0x00FF8000;    // 2.7-3.6 V
constexpr uint32_t OCR_HCS_ARG = 0x40FF8000;

using Sector = std::array<uint8_t, 512>;

// Written sectors are kept; unwritten ones read as a pattern of their number
// (so a sparse "image" can stand for a high-capacity card). Sectors from
// `nSec` on, and those in `failing`, fail like a short read or write.
struct MemStore {
    uint32_t nSec = 0;
    std::map<uint32_t, Sector> written;
    std::set<uint32_t> failing;
};
MemStore* gStore;

Sector pattern(uint32_t sec)
{
    Sector s;
    for (unsigned i = 0; i < s.size(); i++)
        s[i] = uint8_t(sec * 7 + i + (sec >> 8));
    return s;
}

bool memR(uint32_t sec, void* buf)
{
    if (sec >= gStore->nSec || gStore->failing.count(sec))
        return false;
    auto it = gStore->written.find(sec);
    const Sector s = it == gStore->written.end() ? pattern(sec) : it->second;
    memcpy(buf, s.data(), s.size());
    return true;
}

bool memW(uint32_t sec, const void* buf)
{
    if (sec >= gStore->nSec || gStore->failing.count(sec))
        return false;
    memcpy(gStore->written[sec].data(), buf, 512);
    return true;
}

// Bit-serial CRC7 of the SD physical layer, with the end bit: an independent
// check of the card's table-driven one.
uint8_t refCrc7(const uint8_t* p, size_t n)
{
    unsigned c = 0;
    for (size_t i = 0; i < n; i++)
        for (int bit = 7; bit >= 0; bit--) {
            const unsigned in = (p[i] >> bit) & 1, top = (c >> 6) & 1;
            c = (c << 1) & 0x7F;
            if (in ^ top)
                c ^= 0x09;
        }
    return uint8_t(c << 1 | 1);
}

using Bytes = std::vector<uint8_t>;

struct Reply {
    SdReplyType type;
    std::array<uint8_t, 17> b;
    std::string err;

    Bytes bytes() const
    {
        const size_t n = type == SdReply136bits ? 17 : type == SdReplyNone ? 0 : 6;
        return Bytes(b.begin(), b.begin() + n);
    }
    uint32_t status() const { return uint32_t(b[1]) << 24 | b[2] << 16 | b[3] << 8 | b[4]; }
    unsigned state() const { return (status() >> 9) & 0xF; }
};

struct Xfer {
    SdDataReplyType res;
    std::string err;
};

// Card status bits the tests look at.
constexpr uint32_t OUT_OF_RANGE = 1u << 31, ILLEGAL_COMMAND = 1u << 22, READY_FOR_DATA = 1u << 8,
                   APP_CMD = 1u << 5;
enum : unsigned { Idle = 0, Ready = 1, Ident = 2, Stby = 3, Tran = 4, Data = 5, Rcv = 6 };

class VsdTest : public testing::Test {
protected:
    MemStore store;
    VSD* card = nullptr;

    void make(uint32_t nSec)
    {
        store = MemStore{};
        store.nSec = nSec;
        gStore = &store;
        card = vsdInit(memR, memW, nSec);
        ASSERT_NE(card, nullptr);
    }

    Reply send(uint8_t cmd, uint32_t arg)
    {
        Reply r{};
        r.b.fill(0xEE);
        CaptureStderr();
        r.type = vsdCommand(card, cmd, arg, r.b.data());
        r.err = GetCapturedStderr();
        return r;
    }
    Reply sendAcmd(uint8_t cmd, uint32_t arg, uint32_t rcaArg = RCA_ARG)
    {
        const Reply r55 = send(55, rcaArg);
        EXPECT_EQ(r55.type, SdReply48bits);
        EXPECT_TRUE(r55.status() & APP_CMD);
        return send(cmd, arg);
    }
    // Stand-by, with the address published.
    void identify(uint32_t ocr = OCR_ARG)
    {
        send(0, 0);
        ASSERT_EQ(send(8, 0x1AA).type, SdReply48bits);
        for (int i = 0; i < 21; i++)
            sendAcmd(41, ocr, 0);
        ASSERT_EQ(send(2, 0).type, SdReply136bits);
        ASSERT_EQ(send(3, 0).type, SdReply48bits);
    }
    void select(uint32_t ocr = OCR_ARG)
    {
        identify(ocr);
        ASSERT_EQ(send(7, RCA_ARG).type, SdReply48bitsAndBusy);
    }
    unsigned state() { return send(13, RCA_ARG).state(); }

    Xfer read(void* buf, uint32_t sz)
    {
        CaptureStderr();
        const SdDataReplyType res = vsdDataXferBlockFromCard(card, buf, sz);
        return {res, GetCapturedStderr()};
    }
    Xfer write(const void* buf, uint32_t sz)
    {
        CaptureStderr();
        const SdDataReplyType res = vsdDataXferBlockToCard(card, buf, sz);
        return {res, GetCapturedStderr()};
    }
    // Reads `n` sectors, expecting each to be sector first+i of the image.
    void readSectors(uint32_t first, unsigned n)
    {
        for (unsigned i = 0; i < n; i++) {
            Sector got{};
            ASSERT_EQ(read(got.data(), 512).res, SdDataOk) << "block " << i;
            ASSERT_EQ(got, pattern(first + i)) << "block " << i;
        }
    }
    std::vector<uint8_t> readBuf(uint32_t len)
    {
        std::vector<uint8_t> out(len);
        EXPECT_EQ(read(out.data(), len).res, SdDataOk);
        return out;
    }
};

TEST(VsdCrc7, KnownFrames)
{
    struct {
        Bytes frame;
        uint8_t crc;  // with the end bit
    } const cases[] = {
        {{0x40, 0x00, 0x00, 0x00, 0x00}, 0x95},  // CMD0
        {{0x48, 0x00, 0x00, 0x01, 0xAA}, 0x87},  // CMD8
        {{0x51, 0x00, 0x00, 0x00, 0x00}, 0x55},  // CMD17
        {{0x11, 0x00, 0x00, 0x09, 0x00}, 0x67},  // R1 to CMD17
    };
    for (const auto& c : cases)
        EXPECT_EQ(vsdCRC7(c.frame.data(), uint32_t(c.frame.size())) | 1, c.crc);
    Bytes many(300);
    for (size_t i = 0; i < many.size(); i++)
        many[i] = uint8_t(i * 37 + 5);
    EXPECT_EQ(vsdCRC7(many.data(), uint32_t(many.size())) | 1, refCrc7(many.data(), many.size()));
    EXPECT_EQ(vsdCRC7(many.data(), 0), 0);
}

TEST_F(VsdTest, NoCardWithoutSectors)
{
    EXPECT_EQ(vsdInit(memR, memW, 0), nullptr);
}

// The whole identification and selection of a standard card, every reply
// byte for byte, and not a line on standard error.
TEST_F(VsdTest, InitialisationSequenceReplies)
{
    make(1000);
    const Bytes cid = {0x4B, 0x5A, 0x71, 0x20, 0x76, 0x53, 0x44, 0x20, 0x20, 0x00, 0x00, 0x4A, 0xEC, 0x03, 0x14};
    auto withIdx = [](uint8_t idx, Bytes reg, uint8_t crc) {
        reg.insert(reg.begin(), idx);
        reg.push_back(crc);
        return reg;
    };
    const Bytes busy = {0x3F, 0x00, 0xFF, 0x80, 0x00, 0xFF};
    const Bytes r55idle = {0x37, 0x00, 0x00, 0x01, 0x20, 0x83};

    struct Step {
        uint8_t cmd;
        uint32_t arg;
        SdReplyType type;
        Bytes reply;
    };
    std::vector<Step> steps = {
        {0, 0, SdReplyNone, {}},
        {8, 0x1AA, SdReply48bits, {0x08, 0x00, 0x00, 0x01, 0xAA, 0x13}},
    };
    for (int i = 0; i < 20; i++) {
        steps.push_back({55, 0, SdReply48bits, r55idle});
        steps.push_back({41, OCR_ARG, SdReply48bits, busy});
    }
    steps.push_back({55, 0, SdReply48bits, r55idle});
    const std::vector<Step> rest = {
        {41, OCR_ARG, SdReply48bits, {0x3F, 0x80, 0xFF, 0x80, 0x00, 0xFF}},
        {2, 0, SdReply136bits, withIdx(0x02, cid, 0xAB)},
        // R6: address 3, status of stand-by with APP_CMD (first status after ACMD41).
        {3, 0, SdReply48bits, {0x03, 0x00, 0x03, 0x07, 0x20, 0x51}},
        {13, RCA_ARG, SdReply48bits, {0x0D, 0x00, 0x00, 0x07, 0x00, 0xFB}},
        {9, RCA_ARG, SdReply136bits,
         {0x09, 0x00, 0x0E, 0x00, 0x5A, 0x5B, 0x59, 0x80, 0x3E, 0x6D, 0xD8, 0x0F, 0x80, 0x0A, 0x40, 0x00, 0x7F}},
        {10, RCA_ARG, SdReply136bits, withIdx(0x0A, cid, 0xBB)},
        {7, RCA_ARG, SdReply48bitsAndBusy, {0x07, 0x00, 0x00, 0x09, 0x00, 0xB1}},
        {13, RCA_ARG, SdReply48bits, {0x0D, 0x00, 0x00, 0x09, 0x00, 0x3F}},
        {16, 512, SdReply48bits, {0x10, 0x00, 0x00, 0x09, 0x00, 0x0B}},
        {55, RCA_ARG, SdReply48bits, {0x37, 0x00, 0x00, 0x09, 0x20, 0x33}},
        {51, 0, SdReply48bits, {0x33, 0x00, 0x00, 0x0B, 0x00, 0xD9}},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());

    for (size_t i = 0; i < steps.size(); i++) {
        const Step& s = steps[i];
        const Reply r = send(s.cmd, s.arg);
        EXPECT_EQ(r.type, s.type) << "step " << i << " CMD" << unsigned(s.cmd);
        EXPECT_EQ(r.bytes(), s.reply) << "step " << i << " CMD" << unsigned(s.cmd);
        EXPECT_EQ(r.err, "") << "step " << i;
        if (r.type == SdReply48bits || r.type == SdReply136bits) {
            const size_t crcAt = r.type == SdReply136bits ? 16 : 5;
            if (r.b[0] != 0x3F) {
                EXPECT_EQ(r.b[crcAt], refCrc7(r.b.data(), crcAt)) << "step " << i;
            }
        }
    }
    // The SCR of a version 1.10 card with 1- and 4-bit bus.
    EXPECT_EQ(readBuf(8), (Bytes{0x01, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(state(), Tran);
}

TEST_F(VsdTest, HighCapacityCardNeedsHostSupport)
{
    make(0x400001);
    send(0, 0);
    send(8, 0x1AA);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(sendAcmd(41, OCR_ARG, 0).err, "");
    for (int i = 0; i < 2; i++) {
        const Reply r = sendAcmd(41, OCR_ARG, 0);
        EXPECT_EQ(r.bytes(), (Bytes{0x3F, 0x00, 0xFF, 0x80, 0x00, 0xFF}));
        EXPECT_EQ(r.err, "HC card refusing to init without host-signalled support\n");
    }
    EXPECT_EQ(send(2, 0).err, "Rejecting CMD2(0x00000000)\n -> invalid in current state 0\n");

    send(0, 0);
    for (int i = 0; i < 20; i++)
        sendAcmd(41, OCR_HCS_ARG, 0);
    EXPECT_EQ(sendAcmd(41, OCR_HCS_ARG, 0).bytes(), (Bytes{0x3F, 0xC0, 0xFF, 0x80, 0x00, 0xFF}));
    send(2, 0);
    send(3, 0);
    EXPECT_EQ(send(9, RCA_ARG).bytes(), (Bytes{0x09, 0x40, 0x0E, 0x00, 0x5A, 0x5B, 0x59, 0x00, 0x00, 0x10, 0x00,
                                               0x0F, 0x80, 0x0A, 0x40, 0x00, 0x3F}));
    send(7, RCA_ARG);
    sendAcmd(51, 0);
    EXPECT_EQ(readBuf(8)[0], 0x02);  // SD 2.00
}

TEST_F(VsdTest, Acmd41WindowRules)
{
    make(1000);
    // An inquiry before any window: the OCR, the card stays idle.
    EXPECT_EQ(sendAcmd(41, 0, 0).bytes(), (Bytes{0x3F, 0x00, 0xFF, 0x80, 0x00, 0xFF}));
    EXPECT_EQ(sendAcmd(41, OCR_ARG, 0).type, SdReply48bits);  // 1 of 21
    // Neither an inquiry nor another window once a window is chosen; the
    // rejection keeps the R3 framing and carries APP_CMD.
    const struct {
        uint32_t arg;
        std::string err;
    } refused[] = {
        {0, "Rejecting ACMD41(0x00000000)\n -> parameter is unacceptable\n"},
        {0x00300000, "Rejecting ACMD41(0x00300000)\n -> parameter is unacceptable\n"},
        {OCR_HCS_ARG, "Rejecting ACMD41(0x40ff8000)\n -> parameter is unacceptable\n"},
    };
    for (const auto& c : refused) {
        const Reply r = sendAcmd(41, c.arg, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.bytes(), (Bytes{0x3F, 0x80, 0x00, 0x01, 0x20, 0xFF}));
    }
    for (int i = 2; i <= 20; i++)
        EXPECT_EQ(sendAcmd(41, OCR_ARG, 0).b[1], 0x00) << i;
    EXPECT_EQ(sendAcmd(41, OCR_ARG, 0).b[1], 0x80);
    EXPECT_EQ(send(2, 0).type, SdReply136bits);
}

// The first status-carrying reply after an ACMD41 shows APP_CMD, rejections
// included; the next one does not.
TEST_F(VsdTest, AppCmdReportedOnceAfterAcmd41)
{
    make(1000);
    identify();
    // CMD3's R6 took it (see the initialisation sequence). An ACMD41 refused
    // in stand-by does not count as one.
    EXPECT_EQ(send(13, RCA_ARG).status() & APP_CMD, 0u);
    send(55, RCA_ARG);
    const Reply refused = send(41, OCR_ARG);
    EXPECT_EQ(refused.err, "Rejecting ACMD41(0x00ff8000)\n -> invalid in current state 3\n");
    EXPECT_EQ(refused.status() & APP_CMD, 0u);
    send(0, 0);
    send(8, 0x1AA);
    sendAcmd(41, OCR_ARG, 0);
    const Reply rejected = send(2, 0);  // idle: refused, but status-carrying
    EXPECT_EQ(rejected.status(), ILLEGAL_COMMAND | READY_FOR_DATA | APP_CMD);
    EXPECT_EQ(send(2, 0).status(), ILLEGAL_COMMAND | READY_FOR_DATA);
}

struct CsdCase {
    uint32_t nSec;
    bool v2;
    uint32_t cSize;
    unsigned mult, blLen;  // version 1 only
};

TEST_F(VsdTest, CsdDescribesTheImage)
{
    const CsdCase cases[] = {
        {1, false, 0, 0, 9},
        {1000, false, 249, 0, 9},
        {16384, false, 4095, 0, 9},
        {16385, false, 2048, 1, 9},
        {0x200000, false, 4095, 7, 9},  // 1 GiB
        {0x200001, false, 2048, 7, 10},
        {0x3FFFFF, false, 4095, 7, 10},
        {0x400000, false, 4095, 7, 10},  // 2 GiB: still standard capacity
        {0x400001, true, 4096, 0, 0},
        {0x400400, true, 4096, 0, 0},
        {0x400401, true, 4097, 0, 0},
        {0xFFFFFFFF, true, 0x3FFFFF, 0, 0},
    };
    for (const CsdCase& c : cases) {
        SCOPED_TRACE(c.nSec);
        make(c.nSec);
        identify(OCR_HCS_ARG);
        const Reply r = send(9, RCA_ARG);
        ASSERT_EQ(r.type, SdReply136bits);
        EXPECT_EQ(r.b[0], 9);
        EXPECT_EQ(r.b[16], refCrc7(r.b.data(), 16));
        const uint8_t* csd = &r.b[1];
        EXPECT_EQ(csd[0] >> 6, c.v2 ? 1 : 0);  // CSD_STRUCTURE
        if (c.v2) {
            const uint32_t cSize = (csd[7] & 0x3F) << 16 | csd[8] << 8 | csd[9];
            EXPECT_EQ(cSize, c.cSize);
            EXPECT_EQ(csd[5] & 0xF, 9);
            continue;
        }
        const uint32_t cSize = (csd[6] & 3) << 10 | csd[7] << 2 | csd[8] >> 6;
        const unsigned mult = (csd[9] & 3) << 1 | csd[10] >> 7;
        const unsigned readBlLen = csd[5] & 0xF, writeBlLen = (csd[12] & 3) << 2 | csd[13] >> 6;
        EXPECT_EQ(cSize, c.cSize);
        EXPECT_EQ(mult, c.mult);
        EXPECT_EQ(readBlLen, c.blLen);
        EXPECT_EQ(writeBlLen, c.blLen);
        const uint64_t bytes = uint64_t(cSize + 1) << (mult + 2) << readBlLen;
        EXPECT_GE(bytes, uint64_t(c.nSec) * 512);
    }
    // The two sides of the boundary byte for byte.
    make(0x400000);
    identify();
    EXPECT_EQ(send(9, RCA_ARG).bytes(), (Bytes{0x09, 0x00, 0x0E, 0x00, 0x5A, 0x5B, 0x5A, 0x83, 0xFF, 0xED, 0xDB,
                                               0x8F, 0x80, 0x0A, 0x80, 0x00, 0xA5}));
}

// Every refusal: the trace lines, the reply and the state left alone.
TEST_F(VsdTest, Rejections)
{
    enum Why { Unknown, Param, Invalid };
    struct Case {
        unsigned from;  // Idle, Ready, Stby or Tran
        bool acmd;
        uint8_t cmd;
        uint32_t arg;
        Why why;
        std::string err;
    };
    const std::string bad = " -> parameter is unacceptable\n";
    auto inv = [](unsigned s) { return " -> invalid in current state " + std::to_string(s) + "\n"; };
    const Case cases[] = {
        {Idle, false, 5, 0, Unknown, "Rejecting CMD5(0x00000000)\n -> unknown command\n"},
        {Tran, true, 5, 7, Unknown, "Rejecting CMD5(0x00000007)\n -> unknown command\n"},
        {Tran, false, 41, OCR_ARG, Unknown, "Rejecting CMD41(0x00ff8000)\n -> unknown command\n"},
        {Tran, false, 51, 0, Unknown, "Rejecting CMD51(0x00000000)\n -> unknown command\n"},
        {Tran, false, 63, 0, Unknown, "Rejecting CMD63(0x00000000)\n -> unknown command\n"},
        {Idle, false, 2, 0, Invalid, "Rejecting CMD2(0x00000000)\n" + inv(0)},
        {Idle, false, 3, 0, Invalid, "Rejecting CMD3(0x00000000)\n" + inv(0)},
        {Tran, false, 3, 0, Invalid, "Rejecting CMD3(0x00000000)\n" + inv(4)},
        {Idle, false, 8, 0x2AA, Param, "Rejecting CMD8(0x000002aa)\n" + bad},
        {Idle, false, 8, 0xAA, Param, "Rejecting CMD8(0x000000aa)\n" + bad},
        {Stby, false, 8, 0x1AA, Invalid, "Rejecting CMD8(0x000001aa)\n" + inv(3)},
        {Tran, false, 9, RCA_ARG, Invalid, "Rejecting CMD9(0x00030000)\n" + inv(4)},
        {Ready, false, 10, 0, Invalid, "Rejecting CMD10(0x00000000)\n" + inv(1)},
        {Idle, false, 7, 0, Invalid, "Rejecting CMD7(0x00000000)\n" + inv(0)},
        {Tran, false, 7, RCA_ARG, Invalid, "Rejecting CMD7(0x00030000)\n" + inv(4)},
        {Tran, false, 12, 0, Invalid, "Rejecting CMD12(0x00000000)\n" + inv(4)},
        {Tran, true, 12, 0, Invalid, "Rejecting CMD12(0x00000000)\n" + inv(4)},
        {Idle, false, 13, 0, Invalid, "Rejecting CMD13(0x00000000)\n" + inv(0)},
        {Stby, true, 13, 0, Invalid, "Rejecting ACMD13(0x00000000)\n" + inv(3)},
        {Tran, false, 16, 1024, Param, "WE ONLY SUPPORT 512-byte xfers for vSD\nRejecting CMD16(0x00000400)\n" + bad},
        {Stby, false, 16, 512, Invalid, "Rejecting CMD16(0x00000200)\n" + inv(3)},
        {Tran, true, 16, 512, Invalid, "Rejecting ACMD16(0x00000200)\n" + inv(4)},
        {Tran, false, 17, 0x201, Param, "Rejecting CMD17(0x00000201)\n" + bad},
        {Tran, false, 25, 0x1FF, Param, "Rejecting CMD25(0x000001ff)\n" + bad},
        {Stby, false, 17, 0, Invalid, "Rejecting CMD17(0x00000000)\n" + inv(3)},
        {Tran, true, 17, 0, Invalid, "Rejecting ACMD17(0x00000000)\n" + inv(4)},
        {Tran, true, 18, 0, Invalid, "Rejecting ACMD18(0x00000000)\n" + inv(4)},
        {Tran, true, 24, 0, Invalid, "Rejecting ACMD24(0x00000000)\n" + inv(4)},
        {Tran, true, 25, 0, Invalid, "Rejecting ACMD25(0x00000000)\n" + inv(4)},
        {Stby, false, 6, 0x00FFFFF0, Invalid, "Rejecting CMD6(0x00fffff0)\n" + inv(3)},
        {Stby, true, 6, 2, Invalid, "Rejecting ACMD6(0x00000002)\n" + inv(3)},
        {Stby, false, 23, 3, Invalid, "Rejecting CMD23(0x00000003)\n" + inv(3)},
        {Stby, true, 23, 3, Invalid, "Rejecting ACMD23(0x00000003)\n" + inv(3)},
        {Tran, true, 41, OCR_ARG, Invalid, "Rejecting ACMD41(0x00ff8000)\n" + inv(4)},
        {Stby, true, 51, 0, Invalid, "Rejecting ACMD51(0x00000000)\n" + inv(3)},
        {Ready, false, 55, 0, Invalid, "Rejecting CMD55(0x00000000)\n" + inv(1)},
        {Idle, false, 55, RCA_ARG, Param, "Rejecting CMD55(0x00030000)\n" + bad},
        {Tran, false, 55, 0x00040000, Param, "Rejecting CMD55(0x00040000)\n" + bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        make(1000);
        switch (c.from) {
        case Idle:
            send(0, 0);
            break;
        case Ready:
            identify();
            send(0, 0);
            for (int i = 0; i < 21; i++)
                sendAcmd(41, OCR_ARG, 0);
            break;
        case Stby:
            identify();
            break;
        default:
            select();
        }
        if (c.acmd)
            send(55, c.from == Idle ? 0 : RCA_ARG);
        const Reply r = send(c.cmd, c.arg);
        EXPECT_EQ(r.err, c.err);
        if (c.why == Unknown) {
            EXPECT_EQ(r.type, SdReplyNone);
        } else {
            ASSERT_EQ(r.type, SdReply48bits);
            EXPECT_EQ(r.b[0], c.cmd);
            EXPECT_EQ(r.b[5], refCrc7(r.b.data(), 5));
            // Ready is entered by an ACMD41, so its first status shows APP_CMD.
            const uint32_t app = c.from == Ready ? APP_CMD : 0;
            EXPECT_EQ(r.status(), (c.why == Param ? OUT_OF_RANGE : ILLEGAL_COMMAND) | READY_FOR_DATA | app |
                                      c.from << 9);
        }
        if (c.from >= Stby) {
            EXPECT_EQ(state(), c.from);
        }
    }
}

TEST_F(VsdTest, Cmd55DoesNotChangeCommandsWithOneMeaning)
{
    make(1000);
    identify();
    sendAcmd(10, RCA_ARG);
    EXPECT_EQ(send(55, RCA_ARG).type, SdReply48bits);
    EXPECT_EQ(send(10, RCA_ARG).b[1], 0x4B);  // the CID
    sendAcmd(7, RCA_ARG);
    EXPECT_EQ(state(), Tran);
    // CMD55 in the ready state is refused, so CMD2 that follows is plain CMD2.
    make(1000);
    send(0, 0);
    for (int i = 0; i < 21; i++)
        sendAcmd(41, OCR_ARG, 0);
    send(55, 0);
    EXPECT_EQ(send(2, 0).type, SdReply136bits);
}

TEST_F(VsdTest, SelectAndDeselect)
{
    make(1000);
    identify();
    // Another card's address leaves this one in stand-by.
    EXPECT_EQ(send(7, 0x00070000).bytes(), (Bytes{0x07, 0x00, 0x00, 0x07, 0x00, refCrc7(Bytes{7, 0, 0, 7, 0}.data(), 5)}));
    EXPECT_EQ(state(), Stby);
    send(7, RCA_ARG);
    EXPECT_EQ(send(7, 0).state(), Stby);
    send(7, RCA_ARG);
    send(17, 0);
    EXPECT_EQ(send(7, 0).state(), Stby);  // deselected mid-read
    // CMD3 again publishes the same address.
    EXPECT_EQ(send(3, 0).b[2], 0x03);
}

TEST_F(VsdTest, SingleAndMultipleBlockTransfers)
{
    make(1000);
    select();
    // Standard capacity: byte addresses.
    EXPECT_EQ(send(17, 5 * 512).bytes(), (Bytes{0x11, 0x00, 0x00, 0x0B, 0x00, 0x4B}));
    readSectors(5, 1);
    EXPECT_EQ(state(), Tran);

    Sector blk;
    blk.fill(0x5A);
    EXPECT_EQ(send(24, 7 * 512).bytes(), (Bytes{0x18, 0x00, 0x00, 0x0D, 0x00, 0x05}));
    EXPECT_EQ(write(blk.data(), 512).res, SdDataOk);
    EXPECT_EQ(state(), Tran);
    EXPECT_EQ(store.written.at(7), blk);

    send(18, 10 * 512);
    readSectors(10, 4);
    EXPECT_EQ(state(), Data);
    EXPECT_EQ(send(12, 0).bytes(), (Bytes{0x0C, 0x00, 0x00, 0x09, 0x00, 0x53}));

    send(25, 20 * 512);
    for (uint8_t i = 0; i < 3; i++) {
        blk.fill(i);
        EXPECT_EQ(write(blk.data(), 512).res, SdDataOk);
    }
    EXPECT_EQ(state(), Rcv);
    send(12, 0);
    EXPECT_EQ(state(), Tran);
    for (uint8_t i = 0; i < 3; i++)
        EXPECT_EQ(store.written.at(20 + i)[0], i);
    EXPECT_EQ(store.written.size(), 4u);

    // A block outside a transfer, or of the wrong size.
    EXPECT_EQ(read(blk.data(), 512).err, "transfer from card impossible not in data stage\n");
    EXPECT_EQ(write(blk.data(), 512).res, SdDataErrWrongCurrentState);
    send(17, 0);
    EXPECT_EQ(write(blk.data(), 512).err, "transfer to card impossible not in rcv stage\n");
    const Xfer small = read(blk.data(), 256);
    EXPECT_EQ(small.res, SdDataErrWrongBlockSize);
    EXPECT_EQ(small.err, "transfer from card impossible with wrong block size\n");
    EXPECT_EQ(state(), Data);
    readSectors(0, 1);
    send(24, 0);
    EXPECT_EQ(write(blk.data(), 1024).err, "transfer to card impossible with wrong block size\n");
    EXPECT_EQ(state(), Rcv);
}

TEST_F(VsdTest, HighCapacityUsesSectorNumbers)
{
    make(0x800000);
    select(OCR_HCS_ARG);
    EXPECT_EQ(send(17, 0x201).err, "");
    readSectors(0x201, 1);
    send(18, 0x7FFFFE);
    readSectors(0x7FFFFE, 2);
    // Past the image the store fails; the card does not check the size.
    Sector s;
    EXPECT_EQ(read(s.data(), 512).err, "failed to read SD backing store sec 8388608\n");
}

// CMD23 sets how many blocks the next multiple-block transfer moves; it ends
// by itself after them, each block from the next sector.
TEST_F(VsdTest, BlockCountFromCmd23)
{
    make(1000);
    select();
    Sector s;

    // A read at `sec` still sending after more blocks than any count set,
    // ended by CMD12.
    auto expectOpenEnded = [&](uint32_t sec) {
        send(18, sec * 512);
        readSectors(sec, 6);
        EXPECT_EQ(state(), Data);
        send(12, 0);
    };

    EXPECT_EQ(send(23, 3).bytes(), (Bytes{0x17, 0x00, 0x00, 0x09, 0x00, refCrc7(Bytes{0x17, 0, 0, 9, 0}.data(), 5)}));
    send(18, 30 * 512);
    readSectors(30, 3);
    EXPECT_EQ(state(), Tran);
    EXPECT_EQ(read(s.data(), 512).res, SdDataErrWrongCurrentState);

    // The count is used up: the next transfer runs until CMD12.
    expectOpenEnded(40);

    send(23, 2);
    send(25, 50 * 512);
    for (uint8_t i = 1; i <= 2; i++) {
        s.fill(i);
        EXPECT_EQ(write(s.data(), 512).res, SdDataOk);
    }
    EXPECT_EQ(state(), Tran);
    EXPECT_EQ(store.written.at(50)[0], 1);
    EXPECT_EQ(store.written.at(51)[0], 2);
    EXPECT_EQ(store.written.size(), 2u);

    // CMD12 before the count runs out clears it.
    send(23, 5);
    send(18, 60 * 512);
    readSectors(60, 1);
    send(12, 0);
    expectOpenEnded(70);

    // A count of 0 sets none, and ACMD23 (the pre-erase count) sets none.
    send(23, 2);
    send(23, 0);
    expectOpenEnded(80);
    sendAcmd(23, 2);
    expectOpenEnded(80);

    // A single-block command drops the count.
    send(23, 2);
    send(17, 0);
    readSectors(0, 1);
    expectOpenEnded(90);
}

TEST_F(VsdTest, SwitchFunctionStatus)
{
    make(1000);
    select();
    auto block = [](uint16_t current, uint8_t sel14, uint8_t sel15, uint8_t sel16) {
        Bytes b(64, 0);
        b[0] = uint8_t(current >> 8);
        b[1] = uint8_t(current);
        for (int i = 3; i <= 13; i += 2)
            b[i] = 0x01;  // every group supports its default function only
        b[14] = sel14;
        b[15] = sel15;
        b[16] = sel16;
        return b;
    };
    const struct {
        uint32_t arg;
        Bytes status;
    } cases[] = {
        {0x00FFFFF0, block(100, 0x00, 0x00, 0x00)},  // ask for the default access mode
        {0x00FFFFF1, block(0, 0x00, 0x00, 0x0F)},    // high speed: not supported
        {0x00000000, block(100, 0x00, 0x00, 0x00)},
        {0x80FFFFF1, block(0, 0x00, 0x00, 0x0F)},    // switching changes nothing
        {0x80123456, block(0, 0xFF, 0xFF, 0xFF)},
        {0x80FFFF0F, block(100, 0x00, 0x00, 0x00)},
        {0x00FFFFFF, block(100, 0x00, 0x00, 0x00)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        const Reply r = send(6, c.arg);
        EXPECT_EQ(r.bytes(), (Bytes{0x06, 0x00, 0x00, 0x0B, 0x00, 0xF1}));
        EXPECT_EQ(r.err, "");
        uint8_t big[512];
        EXPECT_EQ(read(big, 512).res, SdDataErrWrongBlockSize);
        EXPECT_EQ(readBuf(64), c.status);
        EXPECT_EQ(state(), Tran);
    }
    send(17, 3 * 512);
    readSectors(3, 1);
}

TEST_F(VsdTest, SdStatusShowsTheBusWidth)
{
    make(1000);
    select();
    const Reply r = sendAcmd(13, 0);
    EXPECT_EQ(r.bytes(), (Bytes{0x0D, 0x00, 0x00, 0x0B, 0x00, 0x13}));
    EXPECT_EQ(readBuf(64), Bytes(64, 0));
    EXPECT_EQ(state(), Tran);

    EXPECT_EQ(sendAcmd(6, 2).bytes(), (Bytes{0x06, 0x00, 0x00, 0x09, 0x00, 0xDD}));
    sendAcmd(13, 0);
    Bytes wide(64, 0);
    wide[0] = 0x80;
    EXPECT_EQ(readBuf(64), wide);
    sendAcmd(6, 0);
    sendAcmd(13, 0);
    EXPECT_EQ(readBuf(64), Bytes(64, 0));

    // A reset card is back on one data line.
    sendAcmd(6, 2);
    select();
    sendAcmd(13, 0);
    EXPECT_EQ(readBuf(64), Bytes(64, 0));
}

TEST_F(VsdTest, BufferTransfersNeedTheirOwnLength)
{
    make(1000);
    select();
    sendAcmd(51, 0);
    uint8_t buf[512];
    const Xfer x = read(buf, 512);
    EXPECT_EQ(x.res, SdDataErrWrongBlockSize);
    EXPECT_EQ(x.err, "transfer from card impossible with wrong block size\n");
    EXPECT_EQ(state(), Data);
    EXPECT_EQ(read(buf, 8).res, SdDataOk);
    EXPECT_EQ(state(), Tran);
}

// A sector the store cannot move: the host hears of it, the image is left
// alone, and the card is ready for the host's next step (a new command after
// a single block, CMD12 after a multiple-block transfer).
TEST_F(VsdTest, FailingBackingStore)
{
    make(100);
    select();
    store.failing = {9};
    Sector s;
    s.fill(0xA5);

    send(17, 9 * 512);
    Xfer x = read(s.data(), 512);
    EXPECT_EQ(x.res, SdDataErrBackingStore);
    EXPECT_EQ(x.err, "failed to read SD backing store sec 9\n");
    EXPECT_EQ(state(), Tran);
    send(17, 8 * 512);
    readSectors(8, 1);

    send(24, 9 * 512);
    x = write(s.data(), 512);
    EXPECT_EQ(x.res, SdDataErrBackingStore);
    EXPECT_EQ(x.err, "failed to write SD backing store sec 9\n");
    EXPECT_EQ(state(), Tran);
    EXPECT_TRUE(store.written.empty());

    // Reading across the end of the image.
    send(18, 98 * 512);
    readSectors(98, 2);
    EXPECT_EQ(read(s.data(), 512).err, "failed to read SD backing store sec 100\n");
    EXPECT_EQ(state(), Data);
    EXPECT_EQ(send(12, 0).state(), Tran);

    // Writing across it with a block count: CMD12 ends it and the count.
    send(23, 3);
    send(25, 99 * 512);
    EXPECT_EQ(write(s.data(), 512).res, SdDataOk);
    EXPECT_EQ(write(s.data(), 512).err, "failed to write SD backing store sec 100\n");
    EXPECT_EQ(state(), Rcv);
    send(12, 0);
    EXPECT_EQ(store.written.size(), 1u);
    EXPECT_EQ(store.written.at(99), s);
    send(18, 0);
    readSectors(0, 4);
    EXPECT_EQ(state(), Data);
}

}  // namespace
