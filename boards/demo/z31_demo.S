@ The Palm Zire 31 demo ROM: the 160 x 160 screen, the pen-down line on
@ GPIO 50; the board maps X = 18 x + 320 and Y = 3800 - 16 y.
#define WIDTH           160
#define HEIGHT          160
#define TOUCH_WM9705    0
#define GPIO_PEN_DOWN   50
#define PANEL_X0        320
#define PANEL_X_FALLS   0
#define PANEL_X_NUM     18
#define PANEL_X_DEN     1
#define PANEL_Y0        3800
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     16
#define PANEL_Y_DEN     1
#include "pen_demo.inc"
#include "pxa_touch_wm97.inc"
