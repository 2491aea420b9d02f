#!/usr/bin/env python3
"""The calculator's arithmetic written a second time, for the evaluator's differential test.

Each input line is a Python expression over the functions below, one call per operator or
function of the calculator's text, with the operands as the literal texts the calculator read.
Each output line is the outcome as the test writes the evaluator's: the result through "%f",
then the error and overflow flags, or the exception's text.
"""
import math
import sys

POW_LIMIT = 2147483647.0
MUL_LIMIT = 4294967296.0


class CalcException(Exception):
    pass


class Flags:
    error = 0
    overflow = 0


def stored(value):
    """Every intermediate result is kept as its "%f" text and read back."""
    return float('%f' % value)


def fail(flag):
    setattr(Flags, flag, 1)
    return 0.0


def checked(value):
    """A value that is no number is an error, as a division by zero is."""
    return value if math.isfinite(value) else fail('error')


def odd(b):
    return b == math.floor(b) and math.fmod(b, 2) != 0


def c_pow(a, b):
    """C's pow: infinities where Python raises, signed as C signs them; no number otherwise."""
    try:
        return math.pow(a, b)
    except OverflowError:
        return -math.inf if a < 0 and odd(b) else math.inf
    except ValueError:
        if a == 0:
            return math.copysign(math.inf, a) if odd(b) else math.inf
        return math.nan


def limited(value, limit):
    return fail('overflow') if value > limit else value


def fact(x):
    product = 1.0
    k = 1.0
    while k <= x and math.isfinite(product):
        product *= k
        k += 1.0
    return product


def calc_round(x):
    if abs(x) < 10:
        raise CalcException('Calc Exception(L=1860): Out of range - round %f digits 1' % x)
    scaled = x / 10.0
    return math.copysign(float(math.trunc(scaled - 0.5 if scaled < 0 else scaled + 0.5)), scaled) * 10.0


def guarded(f):
    def run(*args):
        try:
            return f(*args)
        except ValueError:
            return math.nan
        except (OverflowError, ZeroDivisionError):
            return math.inf
    return run


def radians(x):
    return x * math.pi / 180.0


def degrees(x):
    return x * 180.0 / math.pi


def whole(f):
    return lambda x: math.copysign(float(f(x)), x)


FUNCTIONS = {
    'sin': lambda x: math.sin(radians(x)),
    'cos': lambda x: math.cos(radians(x)),
    'tan': lambda x: math.tan(radians(x)),
    'asin': lambda x: degrees(math.asin(x)),
    'atan': lambda x: degrees(math.atan(x)),
    'atan2': lambda a, b: degrees(math.atan2(a, b)),
    'exp': math.exp,
    'pow': lambda a, b: limited(c_pow(a, b), POW_LIMIT),
    'log': math.log,
    'log10': math.log10,
    'sqrt': math.sqrt,
    'ceil': whole(math.ceil),
    'floor': whole(math.floor),
    'rint': whole(round),
    'round': calc_round,
    'abs': lambda x: abs(float(math.trunc(x))),
    'min': lambda a, b: b if b < a else a,
    'max': lambda a, b: b if b > a else a,
    'mulxy': lambda a, b: limited(c_pow(a, b), MUL_LIMIT),
    'mul2': lambda x: limited(c_pow(x, 2.0), MUL_LIMIT),
    'div1': lambda x: 1.0 / x,
    'fact': fact,
}


OPERATORS = {
    '+': lambda a, b: a + b,
    '-': lambda a, b: a - b,
    '*': lambda a, b: a * b,
    '/': lambda a, b: a / b,
    '%': math.fmod,
}


def op(symbol, a, b):
    if symbol in '/%' and b == 0.0:
        return stored(fail('error'))
    return stored(checked(guarded(OPERATORS[symbol])(a, b)))


def fn(name, sign, *args):
    value = checked(guarded(FUNCTIONS[name])(*args))
    return stored(-value if sign == '-' else value)


def neg(value):
    """A parenthesis opened with a minus sign negates what it closed."""
    return stored(-1.0 * value)


def lit(text):
    return float(text)


def main():
    for line in sys.stdin:
        Flags.error = Flags.overflow = 0
        try:
            value = eval(line, {'op': op, 'fn': fn, 'neg': neg, 'lit': lit})
            print('%f %d %d' % (value, Flags.error, Flags.overflow))
        except CalcException as e:
            print(e)


if __name__ == '__main__':
    main()
