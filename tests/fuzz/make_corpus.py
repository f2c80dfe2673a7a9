#!/usr/bin/env python3
# Writes the fuzzers' seed corpus: the fresh state block, blocks with every kind of damage
# the unit tests check, and texts a user types into a value field. Run again after changing
# the cases; the files are committed. The regression-* and found-* files are inputs the
# fuzzers found that once crashed or hung the plug-in (regression-* are refused, found-*
# load); they are kept byte for byte and not written here.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
declaration = '<?xml version="1.0" encoding="UTF-8"?> '
fresh_attributes = ('Input="0.300000011920929" Output="0.699999988079071" Mix="1.0" MeterType="1.0" '
                    'Deep="0.0" Relaxed="0.0" DualMono="0.0" Negative="0.0" Bypass="0.0"')


def block(text, length=None):
    data = text.encode('utf-8')
    return b'VC2!' + struct.pack('<I', len(data) if length is None else length) + data + b'\0'


def with_attributes(attributes, tag='OstrevaneQB4T7'):
    return block(declaration + '<' + tag + ' ' + attributes + '/>')


fresh = with_attributes(fresh_attributes)
assert len(fresh) == 212 and fresh[4] == 0xCB

state = {
    'fresh': fresh,
    'eight-bytes': with_attributes('Input="1.0"')[:8],
    'wrong-magic': b'VC3!' + with_attributes('Input="1.0"')[4:],
    'zero-length': with_attributes('Input="1.0"')[:4] + b'\0\0\0\0' + with_attributes('Input="1.0"')[8:],
    'negative-length': with_attributes('Input="1.0"')[:4] + b'\xff\xff\xff\xff' + with_attributes('Input="1.0"')[8:],
    'length-longer-than-block': with_attributes('Output="0.0"')[:4] + b'\xff\xff\0\0' + with_attributes('Output="0.0"')[8:],
    'text-cut-in-declaration': with_attributes('Input="1.0" Output="1.0"')[:30],
    'not-xml': block('this is not xml at all'),
    'unterminated-element': block('<OstrevaneQB4T7 Input="1.0"'),
    'another-root-tag': with_attributes('Input="1.0"', 'SomeOtherPlugin'),
    'root-tag-with-prefix': with_attributes('Input="1.0"', 'XOstrevaneQB4T7'),
    'root-tag-lower-case': with_attributes('Input="1.0"', 'ostrevaneqb4t7'),
    'root-without-attributes': with_attributes(''),
    'attribute-names-in-other-case': with_attributes('input="1.0" BYPASS="1.0" mix="0.0"'),
    'unknown-attributes': with_attributes('Gain="1.0" Threshold="0.0"'),
    'only-input': with_attributes('Input="0.5"'),
    'values-out-of-range': with_attributes('Input="1.7" Output="-3" Mix="1e999" MeterType="7" Bypass="0.5"'),
    'values-not-numbers': with_attributes('Input="abc" Output="" Mix="nan" MeterType="-inf" Deep="inf" Negative="1e999"'),
    'values-between-steps': with_attributes('Input="0.51234" Output="0.123456" Mix="0.3751" MeterType="0.49" Bypass="0.49"'),
    'repeated-attribute': with_attributes('Mix="0.5" Mix="0.1"'),
    'document-order': with_attributes('Bypass="1" Input="1.0" Deep="1"'),
    'child-element': block(declaration + '<OstrevaneQB4T7 Input="1.0"><Child/></OstrevaneQB4T7>'),
    'exponent-past-an-int': with_attributes('Input="0.5e4294967296" Output="5e-77777777777"'),
    'entities-and-comments': block(declaration + '<!-- c --><OstrevaneQB4T7 Input="&#48;.5" Mix="&amp;"/>'),
    'regression-entity-read-as-elements-overruns-the-text': block(declaration + '<OstrevaneQB4T7 Input="1.0">&<X>&#x;</OstrevaneQB4T7>'),
}

label = {
    'decibels': '-3.5 dB',
    'plain': '12',
    'too-large': '50',
    'too-small': '-50',
    'decimal-comma': '0,5',
    'not-a-number': 'abc',
    'empty': '',
    'nan': 'nan',
    'infinity': '-inf',
    'exponent': '1e30',
    'huge-exponent': '1e999999999',
    'exponent-past-an-int': '0,5e4294967296',
    'whole-number-past-an-int': '-2147483648',
    'minus-zero': '-0',
    'percent': '37.5 %',
    'spaces': '  7.25  ',
    'leading-plus': '+4.4',
    'many-digits': '0.' + '3' * 200,
}


def write(folder, files):
    os.makedirs(os.path.join(here, 'corpus', folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(here, 'corpus', folder, name), 'wb') as f:
            f.write(data if isinstance(data, bytes) else data.encode('utf-8'))


write('state', state)
write('label', label)
