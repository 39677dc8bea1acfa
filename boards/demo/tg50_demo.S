@ The Sony TG50 demo ROM: the 320 x 320 screen, the AD7873 on SSP1 with its
@ PENIRQ on GPIO 9; the board maps X = 3200 - 10 x and Y = 3200 - 10 y.
#define WIDTH           320
#define HEIGHT          320
#define TOUCH_TSC2101   0
#define GPIO_PEN_DOWN   9
#define PANEL_X0        3200
#define PANEL_X_FALLS   1
#define PANEL_X_NUM     10
#define PANEL_X_DEN     1
#define PANEL_Y0        3200
#define PANEL_Y_FALLS   1
#define PANEL_Y_NUM     10
#define PANEL_Y_DEN     1
#include "pen_demo.inc"
#include "pxa_touch_ssp.inc"
