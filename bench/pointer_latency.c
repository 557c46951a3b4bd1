/* Pointer-event-to-screen latency of a window on an X server: with the left button held, moves
 * the pointer by XTest to a new place and reads the screen back with XGetImage until a pixel
 * there is no longer the background, which tells the segment to it is drawn and shown. Prints
 * every sample in microseconds ("sample N"), then the median and the 95th percentile.
 *   pointer_latency X Y SAMPLES [FIRST]
 * X, Y: a place on the screen over a white canvas. FIRST: the place of the first sample in the
 * run of places, so that runs made one after another each draw on untouched canvas. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static int compare(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

/* The pixel at the place is white (the canvas as it was). */
static int white(Display* display, Window root, int x, int y) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == NULL) {
        return 1;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel == 0xFFFFFF;
}

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: %s X Y SAMPLES [FIRST]\n", argv[0]);
        return 2;
    }
    const int x0 = atoi(argv[1]), y0 = atoi(argv[2]), samples = atoi(argv[3]);
    const int first = argc == 5 ? atoi(argv[4]) : 0;
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    double* took = calloc((size_t)samples, sizeof *took);
    XTestFakeMotionEvent(display, -1, x0, y0, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    int done = 0;
    for (int i = first; i < first + samples; ++i) {
        /* Each sample draws a short segment onto untouched canvas, row by row. */
        const int x = x0 + 6 + (i % 30) * 24, y = y0 + (i / 30) * 24;
        if (!white(display, root, x, y)) {
            /* Drawn on already (an outline, or a segment's cap): no sample here. */
            XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
            XSync(display, False);
            continue;
        }
        const double start = now_us();
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XFlush(display);
        while (white(display, root, x, y)) {
            if (now_us() - start > 2e6) {
                fprintf(stderr, "%s: nothing drawn at %d,%d\n", argv[0], x, y);
                break;
            }
        }
        took[done] = now_us() - start;
        printf("sample %.0f\n", took[done++]);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    if (done == 0) {
        fprintf(stderr, "%s: no sample taken\n", argv[0]);
        return 1;
    }
    qsort(took, (size_t)done, sizeof *took, compare);
    printf("samples %d median %.0f us p95 %.0f us\n", done, took[done / 2],
           took[(int)(done * 0.95) < done ? (int)(done * 0.95) : done - 1]);
    free(took);
    XCloseDisplay(display);
    return 0;
}
