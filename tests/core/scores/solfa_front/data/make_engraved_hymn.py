#!/usr/bin/env python3
# Engraves engraved_hymn.ly into engraved_hymn.pdf with LilyPond. The PDF is kept in the tree, so the tests need no
# engraver. Point-and-click links are left out (they would hold this machine's paths) and the dates are fixed.
# Run: python3 make_engraved_hymn.py (needs lilypond on PATH).
import os
import pathlib
import subprocess
import tempfile

HERE = pathlib.Path(__file__).resolve().parent

with tempfile.TemporaryDirectory() as work:
    env = dict(os.environ, SOURCE_DATE_EPOCH='1767225600')
    subprocess.run(['lilypond', '--pdf', '-dno-point-and-click', '-o', str(pathlib.Path(work) / 'engraved_hymn'),
                    str(HERE / 'engraved_hymn.ly')], check=True, env=env)
    (HERE / 'engraved_hymn.pdf').write_bytes((pathlib.Path(work) / 'engraved_hymn.pdf').read_bytes())
