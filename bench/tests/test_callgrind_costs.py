"""The benchmark's reading of callgrind output: each instruction counted once, under the
object of the function that ran it, and every call to a function counted."""
import os
import tempfile
import unittest

from callgrind_costs import read_costs

# Compressed names, a function called from two places, a call into another object
# whose inclusive cost must not count as the caller's own, and cost lines with
# relative positions.
OUTPUT = """\
version: 1
creator: callgrind-3.19.0
pid: 7
cmd:  ./game --option=value
part: 1

positions: line
events: Ir
summary: 160

ob=(1) /tmp/game
fl=(1) main.cpp
fn=(1) main
3 10
+2 5
cob=(2) /usr/lib/libfreetype.so.6
cfi=(2) ???
cfn=(2) FT_Load_Glyph
calls=2 0
* 100
-1 5

ob=(2)
fl=(2)
fn=(2)
0 100
cob=(2)
cfi=(2)
cfn=(3) FT_Load_Glyph'2
calls=1 0
0 30

fn=(3)
0 30

ob=(1)
fl=(1)
fn=(4) paint
0 10
cob=(2)
cfi=(2)
cfn=(2)
calls=3 0
0 0

totals: 160
"""


class ReadCostsTest(unittest.TestCase):
    def setUp(self):
        with tempfile.NamedTemporaryFile("w", suffix=".out", delete=False) as file:
            file.write(OUTPUT)
        self.addCleanup(os.remove, file.name)
        self.instructions, self.calls = read_costs(file.name)

    def test_instructions_by_object(self):
        self.assertEqual(self.instructions, {"/tmp/game": 30, "/usr/lib/libfreetype.so.6": 130})
        self.assertEqual(sum(self.instructions.values()), 160)

    def test_calls_by_function(self):
        self.assertEqual(self.calls["FT_Load_Glyph"], 5)
        self.assertEqual(self.calls["FT_Load_Glyph'2"], 1)


if __name__ == "__main__":
    unittest.main()
