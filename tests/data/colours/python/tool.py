# A small tool.
import sys

def main(args):
    """Print every argument.

    Returns 0."""
    for a in args:
        print('arg: %s' % a)
    s = '''one
two''' + "x\"y" + 'it''s'
    n = 3.14e2 + 0x1F + 7
    return 0  # done

if __name__ == "__main__":
    sys.exit(main(sys.argv))
