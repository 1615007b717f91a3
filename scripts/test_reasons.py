#!/usr/bin/env python3
"""Prints, for each test a ctest run failed, the last lines of its own output
(the check that failed and what it measured), so the end of a test run says
why and not only which.

    test_reasons.py PRESET LASTTEST_LOG CTEST_OUTPUT [PRESET LASTTEST_LOG CTEST_OUTPUT]...

LASTTEST_LOG is ctest's Testing/Temporary/LastTest.log of the preset's build,
with every attempt's output; CTEST_OUTPUT what ctest printed, whose list after
"The following tests FAILED" names the failed tests. A test that failed in an
earlier preset too is shown once, with the presets it failed in.
"""
import re
import sys

LINES_PER_TEST = 3
# Lines that name a cause wherever they stand in the output (GL that did not
# start, a sanitizer's report, a crash): the first two are shown too.
CAUSE = re.compile(r': Failure$|qgl:|Sanitizer|runtime error|signal \d+|Segmentation|Aborted|No space left|ended with status')
CAUSES_PER_TEST = 2
WIDTH = 180
MOST_TESTS = 12


def failed_tests(ctest_output):
    names, listing = [], False
    for line in ctest_output:
        if 'The following tests FAILED' in line:
            listing = True
            continue
        m = re.match(r'\s*\d+ - (.+) \([^()]*\)\s*$', line)
        if listing and m:
            names.append(m.group(1))
    return names


def last_outputs(log):
    """The output of each test's last attempt, by name."""
    outputs, name, lines, inside = {}, None, [], False
    for line in log:
        line = line.rstrip('\n')
        m = re.match(r'\d+/\d+ Testing: (.+)$', line)
        if m:
            name, lines, inside = m.group(1), [], False
        elif name and line == 'Output:':
            inside = True
        elif name and inside and line == '<end of output>':
            outputs[name] = [l for l in lines if l.strip() and not set(l.strip()) <= {'-'}]
            inside = False
        elif inside:
            lines.append(line)
    return outputs


def main():
    args = sys.argv[1:]
    shown, order = {}, []
    for i in range(0, len(args) - 2, 3):
        preset, log, ctest_output = args[i:i + 3]
        with open(log, errors='replace') as f:
            outputs = last_outputs(f)
        with open(ctest_output, errors='replace') as f:
            names = failed_tests(f)
        for name in names:
            if name not in shown:
                shown[name] = ([], outputs.get(name, ['(no output recorded)']))
                order.append(name)
            shown[name][0].append(preset)
    for name in order[:MOST_TESTS]:
        presets, lines = shown[name]
        # A parameterised test's name ends in its parameter ("  # GetParam() = 1").
        print('   %s (%s):' % (name.split('  #')[0], ', '.join(presets)))
        # The lines that name a cause and the last line; without such lines the
        # last few (a journey's check says what it measured last).
        causes = [l for l in lines[:-1] if CAUSE.search(l)][:CAUSES_PER_TEST]
        picked = causes + lines[-1:] if causes else lines[-LINES_PER_TEST:]
        for line in picked:
            print('     ' + (line if len(line) <= WIDTH else line[:WIDTH - 3] + '...'))
    if len(order) > MOST_TESTS:
        print('   ... and %d more' % (len(order) - MOST_TESTS))
    return 0


if __name__ == '__main__':
    sys.exit(main())
