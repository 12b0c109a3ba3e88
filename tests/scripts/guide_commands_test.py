#!/usr/bin/env python3
"""The guide-page runner against small pages: what passes, and each way a page fails."""
import os
import subprocess
import sys
import tempfile

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'guide_commands.py')
F = '```'

# (name, page text, exit code of the runner, text its output must hold[, the README beside it])
CASES = [
    ('commands and their output', f'{F}sh\necho one; echo two three\n{F}\n{F}text\none\nthree\n{F}\n',
     0, '1 command blocks ran'),
    ('a line ending in ... is part of an output line', f'{F}sh\necho "a.pdf: done -> x.pdf"\n{F}\n'
     f'{F}text\ndone -> ...\n{F}\n', 0, 'ran as the guide says'),
    ('the output names the file before the line', f'{F}sh\necho "a.pdf: done -> x.pdf"\n{F}\n'
     f'{F}text\ndone -> x.pdf\n{F}\n', 0, 'ran as the guide says'),
    # Without "..." the guide shows a line's end: a run reported "(unchanged)" where the guide
    # shows a changed file is a page that no longer says what happens.
    ('a line that goes on where the guide shows its end',
     f'{F}sh\necho "a.pdf: done -> x.pdf (unchanged)"\n{F}\n{F}text\ndone -> x.pdf\n{F}\n', 1,
     "lacks the line the guide shows: 'done -> x.pdf'"),
    # The block is the whole output: a page that shows 4 of 11 lines as if whole tells the reader
    # there are four; where it leaves lines out it says so with a line of "...".
    ('output lines the guide leaves out unmarked',
     f'{F}sh\necho one; echo two; echo three\n{F}\n{F}text\none\nthree\n{F}\n', 1,
     "lacks the line the guide shows: 'three'"),
    ('output past the last line the guide shows',
     f'{F}sh\necho one; echo two\n{F}\n{F}text\none\n{F}\n', 1,
     "goes on where the guide shows no more: 'two'"),
    ('gaps marked before, between and after the lines shown',
     f'{F}sh\nseq 1 9\n{F}\n{F}text\n...\n3\n...\n6\n7\n...\n{F}\n', 0,
     'ran as the guide says'),
    ('a gap that may be empty', f'{F}sh\necho one; echo two\n{F}\n{F}text\none\n...\ntwo\n{F}\n',
     0, 'ran as the guide says'),
    ('a gap that the lines after it must still follow',
     f'{F}sh\nseq 1 5\n{F}\n{F}text\n1\n...\n4\n{F}\n', 1,
     "goes on where the guide shows no more: '5'"),
    ('a line shown past a gap that the output lacks',
     f'{F}sh\nseq 1 5\n{F}\n{F}text\n...\n7\n{F}\n', 1, "lacks the line the guide shows: '7'"),
    ('an expected exit code', f'{F}sh exit=2\nexit 2\n{F}\n', 0, 'ran as the guide says'),
    # The set-up of the guide's README runs first, as a reader who set no folder of their own.
    ('the set-up runs first, the build in its place',
     f'{F}sh\necho "$FP_BUILD" | grep -c "^/"; echo "$FP_DATA" | sed "s|^$HOME/||"\n{F}\n'
     f'{F}text\n1\n.config/Korvantis/Folioprep\n{F}\n', 0, 'ran as the guide says'),
    ('the home is fresh and no folder variable is set',
     f'{F}sh\nls -A "$HOME" | wc -l; env | grep -c -e ^KV_STD_ -e "^XDG_.*_HOME=" || true\n{F}\n'
     f'{F}text\n0\n0\n{F}\n', 0, 'ran as the guide says'),
    ('a block that takes a folder variable for set', f'{F}sh\nls "$KV_STD_USERDATA/Config"\n{F}\n',
     1, 'KV_STD_USERDATA: unbound variable'),
    ('output in another order', f'{F}sh\necho one; echo two\n{F}\n{F}text\ntwo\none\n{F}\n', 1,
     "lacks the line the guide shows: 'two'"),
    ('a failing command', f'{F}sh\nfalse\n{F}\n', 1, 'exit 1, the guide says 0'),
    ('an exit code other than the guide says', f'{F}sh exit=2\ntrue\n{F}\n', 1,
     'exit 0, the guide says 2'),
    ('an indented block', f'1. Run:\n\n   {F}sh\n   echo hidden\n   {F}\n{F}sh\necho shown\n{F}\n',
     1, 'an indented ``` block would not run'),
    ('a page without commands', 'Nothing to run.\n\n    fphost sample.pdf\n', 1,
     'no command to run'),
    ('a block left open', f'{F}sh\necho open\n', 1, 'is not closed'),
    ('a guide without its set-up', f'{F}sh\ntrue\n{F}\n', 1, 'no set-up', ''),
    # A block over ssh: both logins of the machines file answer, each from a home of its own
    # that is not the reader's.
    ('a block over ssh reaches two machines',
     f'{F}sh machines\nwhile read -r login; do ${{login#*/}} \'basename "$HOME"\' < /dev/null; done < machines\n'
     f'{F}\n{F}text\npress1\npress2\n{F}\n', 0, 'ran as the guide says'),
    ('a block without machines has none', f'{F}sh\ntest ! -e machines\n{F}\n', 0,
     'ran as the guide says'),
]

# The guide's README as docs/README.md gives its set-up.
README = ('To follow a page by hand:\n\n'
          f'{F}sh\nexport FP_BUILD=/path/to/folioprep/build PATH=/path/to/folioprep/build/bin:$PATH\n'
          'export FP_DATA="${KV_STD_USERDATA:-${XDG_CONFIG_HOME:-$HOME/.config}/Korvantis/Folioprep}"\n'
          f'{F}\n')


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as build:
        for name, text, want_rc, want_text, *readme in CASES:
            with open(os.path.join(build, 'README.md'), 'w', encoding='utf-8') as f:
                f.write(readme[0] if readme else README)
            page = os.path.join(build, 'page.md')
            with open(page, 'w', encoding='utf-8') as f:
                f.write(text)
            # The suite's own folders are set around the runner, as ctest sets them.
            env = dict(os.environ, KV_STD_USERDATA=os.path.join(build, 'u'),
                       XDG_CONFIG_HOME=os.path.join(build, 'c'))
            run = subprocess.run([sys.executable, RUNNER, build, page], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, env=env)
            if run.returncode != want_rc or want_text not in run.stdout:
                failed += 1
                print(f'FAIL {name}: exit {run.returncode} (want {want_rc}), output:\n'
                      f'{run.stdout}')
    print(f'{len(CASES) - failed} of {len(CASES)} cases as expected')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
