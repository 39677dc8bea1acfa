@ The Palm Tungsten E2 demo ROM: the 320 x 320 screen, the pen-down line on
@ GPIO 50; the board maps X = 11 x + 310 and Y = 8 y + 280.
#define WIDTH           320
#define HEIGHT          320
#define TOUCH_WM9705    0
#define GPIO_PEN_DOWN   50
#define PANEL_X0        310
#define PANEL_X_FALLS   0
#define PANEL_X_NUM     11
#define PANEL_X_DEN     1
#define PANEL_Y0        280
#define PANEL_Y_FALLS   0
#define PANEL_Y_NUM     8
#define PANEL_Y_DEN     1
#include "pen_demo.inc"
#include "pxa_touch_wm97.inc"
