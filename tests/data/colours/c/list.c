/* A small list in C.
   The comment runs over two lines. */
#include <stdio.h>
#include "list.h" // our own header
#define MAX_ITEMS 0x1F
#define SQUARE(x) \
    ((x) * (x))
#if defined(DEBUG) /* only when debugging */
#  define TRACE(s) printf("%s\n", s)
#endif

typedef struct node {
    int value;
    struct node *next;
} node;

static unsigned long total = 42UL + 7ull + 0x10u + 3L;

int main(void)
{
    char c = '\'', d = '\\';
    const char *s = "a \"quoted\" word\\";
    double f = 1.5e-3, g = 2.0f, h = .5;
    int bad = 0xZ, oct = 017;
    for (int i = 0; i < MAX_ITEMS; i++) {
        if (i % 2 == 0) continue; // skip even
        total += i;
    }
    printf("unterminated string
    return 0;
}
