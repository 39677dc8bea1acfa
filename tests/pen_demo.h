// The stylus demo ROM (boards/demo/pen_demo.inc) as a user sees it: run by a
// program under X, touched with the mouse, its window grabbed.
#pragma once

#include <cstdint>
#include <string>

struct PenDemoRun {
    const char* program;      // the program's path
    const char* demo;         // the demo's guest name
    uint32_t width, height;   // the screen
    int touchX, touchY;       // the window pixel the mouse presses
    std::string report;       // the demo's report of that touch
    bool grafArea = true;     // the window holds a writing area below the screen
    bool nandBoot = false;    // the demo is the NAND image NAME.nand, booted without a ROM
};

// Runs the demo, presses at the touch point until the demo reports it and
// checks the screenshot: the checkerboard, the marker centred at the touch,
// the empty writing area if there is one. Fails the calling test.
void expectPenDemoTouched(const PenDemoRun& run);

// Starts `program` headless on its demo with a blank NAND image of `size`
// bytes and returns its standard error once it read the image (or stopped).
std::string penDemoStartWithNandImage(const char* program, const char* demo, uint64_t size);
