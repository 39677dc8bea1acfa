@ The Palm TX demo ROM: the 320 x 480 screen, the pen-down line on GPIO 39;
@ the board maps X = 9 x + 320 and Y = (475 - y) * 8.
#define WIDTH           320
#define HEIGHT          480
#define TOUCH_WM9705    0
#define GPIO_PEN_DOWN   39
#define PANEL_X0        320
#define PANEL_X_FALLS   0
#define PANEL_X_NUM     9
#define PANEL_X_DEN     1
#define PANEL_Y0        3800
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     8
#define PANEL_Y_DEN     1
#include "pen_demo.inc"
#include "pxa_touch_wm97.inc"
