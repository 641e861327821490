"""Reads a callgrind output file: instructions by shared object, and calls by function.

Written for callgrind's defaults (one event, Ir; positions by line; compressed names).
"""
import collections
import re

NAME = re.compile(r"\((\d+)\)(?: (.*))?")
# Each kind of name is compressed in its own table; a callee's names share its caller's.
TABLE = {"ob": "ob", "cob": "ob", "fn": "fn", "cfn": "fn"}


def read_costs(path):
    """(instructions by object path, calls by function name) of the whole run."""
    names = {"ob": {}, "fn": {}}
    instructions = collections.Counter()
    calls = collections.Counter()
    function_object = current_object = callee = None
    after_calls = False
    with open(path, errors="replace") as lines:
        for line in lines:
            key, equals, value = line.partition("=")
            if equals and key in TABLE:
                compressed = NAME.fullmatch(value.strip())
                table = names[TABLE[key]]
                if compressed:
                    value = table.setdefault(*compressed.groups())
                if key == "ob":
                    current_object = value
                elif key == "fn":
                    function_object = current_object
                elif key == "cfn":
                    callee = value
            elif equals and key == "calls":
                calls[callee] += int(value.split()[0])
                after_calls = True
            elif line[:1].isdigit() or line[:1] in "+-*":
                # The line after a calls= line is the call's inclusive cost, not the caller's own.
                if not after_calls:
                    fields = line.split()
                    instructions[function_object] += int(fields[1]) if len(fields) > 1 else 0
                after_calls = False
    return instructions, calls
