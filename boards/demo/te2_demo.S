@ The Palm Tungsten E2 demo ROM: the 320 x 320 screen, the pen-down line on
@ GPIO 50; the board maps X = 11 x + 310 and Y = 8 y + 280.
#define WIDTH           320
#define HEIGHT          320
#define GPIO_PEN_DOWN   50
#define PANEL_X0        310
#define PANEL_X_RECIP   5958            /* 65536 / 11 */
#define PANEL_Y0        280
#define PANEL_Y_RECIP   8192            /* 65536 / 8 */
#define PANEL_Y_FALLS   0
#include "pen_demo.inc"
