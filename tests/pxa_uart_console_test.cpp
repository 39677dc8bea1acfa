// A console driver on the FFUART, run as guest code on the null board: what
// it sends reaches the character sink byte for byte, its status polls see the
// transmitter drain at the run loop's pace, and it goes on polling for input
// that the default source never delivers.
#include "pxa_harness.h"
#include "soc_UART.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string CONSOLE_TEXT = "orvex console\r\na line longer than half the transmit FIFO holds\r\n";

void sink(uint_fast16_t chr, void* ud)
{
    *static_cast<std::string*>(ud) += char(chr);
}

void expectDrainedAndPolling(SoC* soc)
{
    ASSERT_NE(pxaRunGuest(soc, 200000), 0u);
    EXPECT_GT(pxaMailbox(soc, 1), 0u) << "with the FIFOs off the driver waits for the holding register";
    EXPECT_GT(pxaMailbox(soc, 2), 0u) << "with the FIFOs on it waits once more than half are queued";
    EXPECT_EQ(pxaMailbox(soc, 3), 0x60u) << "LSR: transmitter empty";
    EXPECT_EQ(pxaMailbox(soc, 4), 0xC1u) << "IIR: FIFOs on, nothing pending";
    const uint32_t polls = pxaMailbox(soc, 5);
    pxaRunUntil(soc, 100000, [](uint32_t n) { return n == 100000; });
    EXPECT_GT(pxaMailbox(soc, 5), polls + 1000) << "the guest keeps running";
    EXPECT_EQ(pxaMailbox(soc, 6), 0u) << "nothing is ever received";
}

TEST(PxaUartConsole, GuestDriverSendsItsTextAndKeepsPolling)
{
    for (uint8_t rev : {0, 1, 2}) {
        SCOPED_TRACE("rev " + std::to_string(rev));
        SoC* soc = pxaBoot(rev, "pxa_uart_console");
        std::string sent;
        socUartSetFuncs(soc->ffUart, nullptr, sink, &sent);
        expectDrainedAndPolling(soc);
        EXPECT_EQ(sent, CONSOLE_TEXT);
    }
}

TEST(PxaUartConsole, DefaultSinkDropsTheTextAndTheDriverRunsOn)
{
    expectDrainedAndPolling(pxaBoot(0, "pxa_uart_console"));
}

}  // namespace
