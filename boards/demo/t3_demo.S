@ The Palm Tungsten T3 demo ROM: the 320 x 480 screen, the TSC2101 on SSP1
@ with its chip select on GPIO 24 and PINTDAV on GPIO 37; the board counts
@ both axes from the bottom-right corner, X = 107 (319 - x) / 10 + 300 and
@ Y = 76 (479 - y) / 10 + 153.
#define WIDTH           320
#define HEIGHT          480
#define TOUCH_TSC2101   1
#define GPIO_PEN_DOWN   37
#define GPIO_TSC_CS     24
#define PANEL_X0        300
#define PANEL_X_FALLS   0
#define PANEL_X_NUM     107
#define PANEL_X_DEN     10
#define PANEL_X_MIRROR  1
#define PANEL_Y0        153
#define PANEL_Y_FALLS   0
#define PANEL_Y_NUM     76
#define PANEL_Y_DEN     10
#define PANEL_Y_MIRROR  1
#include "pen_demo.inc"
#include "pxa_touch_ssp.inc"
