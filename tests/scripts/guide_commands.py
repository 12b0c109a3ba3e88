#!/usr/bin/env python3
"""Runs the commands of one user's-guide page as a reader would type them.

usage: guide_commands.py BUILD_DIR PAGE.md

Every ```sh block of the page runs in order, each in its own bash (-e -u -o pipefail) after the
guide's set-up (the first ```sh block of the README.md beside the page or one folder up, with
BUILD_DIR for its /path/to/folioprep/build), all in one fresh folder that is also the home
folder: as a reader who follows the set-up and has set neither KV_STD_USERDATA nor any XDG
folder, so the user data folder is the fresh home's default. A block whose fence says
`machines` runs with two machines: an ssh server of the runner's own on 127.0.0.1 whose logins
"press1" and "press2" each land in a home folder of their own, standing for a machine's, and
the file `machines` in the block's folder naming them as GNU parallel's --sshloginfile takes
them. A block whose fence says `exit=N` must end with that code. A ```text
block right after a command block is the command's whole output as the reader is told to
expect it: line for line, each of its lines ends the output's line (the output may name the file
before it), and no output line is left over; a line ending in "..." is the part of a line the
reader is shown, which goes on, and must appear in that line; a line of "..." alone is where the
page leaves output lines out (none or any number). Empty lines count on neither side. The page
fails at its first block that does not do as the guide says, with the block and its output. A fence indented (inside a list item, say) is
refused: it would look like a command to the reader and never run.
"""
import getpass
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

FENCE = re.compile(r'^```(\w*)\s*(.*)$')
INDENTED_FENCE = re.compile(r'^\s+```')


def blocks(text):
    """(kind, options, body, line) of each fenced block."""
    lines = text.split('\n')
    i = 0
    while i < len(lines):
        if INDENTED_FENCE.match(lines[i]):
            raise SystemExit(f'line {i + 1}: an indented ``` block would not run; start it at '
                             'the margin')
        m = FENCE.match(lines[i])
        if not m or not m.group(1):
            i += 1
            continue
        kind, options, start = m.group(1), m.group(2), i + 1
        j = start
        while j < len(lines) and not lines[j].startswith('```'):
            j += 1
        if j == len(lines):
            raise SystemExit(f'line {i + 1}: a ``` block is not closed')
        yield kind, options, '\n'.join(lines[start:j]) + '\n', i + 1
        i = j + 1


SETUP_PLACEHOLDER = '/path/to/folioprep/build'


def guide_setup(page, build):
    """The guide's set-up as a reader types it, BUILD_DIR in place of its placeholder."""
    folder = os.path.dirname(os.path.abspath(page))
    for readme in (os.path.join(folder, 'README.md'),
                   os.path.join(os.path.dirname(folder), 'README.md')):
        if not os.path.exists(readme) or os.path.samefile(readme, page):
            continue
        for kind, _, body, _ in blocks(open(readme, encoding='utf-8').read()):
            if kind == 'sh' and SETUP_PLACEHOLDER in body:
                return body.replace(SETUP_PLACEHOLDER, build)
    raise SystemExit(f'{page}: no set-up (a ```sh block naming {SETUP_PLACEHOLDER}) in the '
                     'README.md beside it or one folder up')


class Machines:
    """Two machines for a block that runs over ssh: a private ssh server on 127.0.0.1 (keys made
    for the run, no password taken, the current user only), whose logins "press1" and "press2"
    each start in a home folder of their own (a login's SetEnv names the machine; the server's
    ForceCommand gives it its home), and `machines` in the block's folder, one login a line."""
    NAMES = ('press1', 'press2')

    def __init__(self, work):
        sshd = '/usr/sbin/sshd'
        if not os.access(sshd, os.X_OK) or not shutil.which('rsync'):
            raise SystemExit('a block over ssh needs openssh-server and rsync '
                             '(scripts/install_deps.sh --tests)')
        self.base = b = tempfile.mkdtemp(prefix='fp-machines-')
        path = lambda name: os.path.join(b, name)
        for key in ('host_key', 'client_key'):
            subprocess.run(['ssh-keygen', '-q', '-t', 'ed25519', '-N', '', '-f', path(key)],
                           check=True)
        shutil.copy(path('client_key.pub'), path('authorized_keys'))
        os.chmod(path('authorized_keys'), 0o600)
        for name in self.NAMES:
            os.makedirs(path(name))
        with open(path('login.sh'), 'w') as f:
            f.write('#!/bin/sh\n# The machine the login asked for: its own home folder.\n'
                    'case "$FP_MACHINE" in press1|press2) ;; *) exit 1 ;; esac\n'
                    'home="%s/$FP_MACHINE"\n'
                    'cd "$home" && HOME="$home" exec /bin/sh -c "$SSH_ORIGINAL_COMMAND"\n' % b)
        os.chmod(path('login.sh'), 0o755)
        with socket.socket() as s:
            s.bind(('127.0.0.1', 0))
            port = s.getsockname()[1]
        user = getpass.getuser()
        # sshd starts the forced command with the user's own shell; bash started by sshd reads
        # that user's ~/.bashrc, whose start-up (a version manager's rehash, say) is no part of
        # a machine of its own and wrote its complaints into the block's output under load.
        # A login that passes SHLVL=1 is a nested shell to bash, which then reads no .bashrc.
        with open(path('sshd_config'), 'w') as f:
            f.write('\n'.join([
                'Port %d' % port, 'ListenAddress 127.0.0.1', 'HostKey ' + path('host_key'),
                'PidFile ' + path('sshd.pid'), 'AuthorizedKeysFile ' + path('authorized_keys'),
                'PasswordAuthentication no', 'KbdInteractiveAuthentication no', 'UsePAM no',
                'StrictModes no', 'PermitRootLogin prohibit-password', 'AllowUsers ' + user,
                'AcceptEnv FP_MACHINE SHLVL', 'ForceCommand ' + path('login.sh'), 'MaxStartups 100',
                'MaxSessions 100', 'LogLevel ERROR', '']))
        with open(path('ssh_config'), 'w') as f:
            for name in self.NAMES:
                f.write('Host %s\n  HostName 127.0.0.1\n  Port %d\n  User %s\n  IdentityFile %s\n'
                        '  IdentitiesOnly yes\n  UserKnownHostsFile %s\n'
                        '  StrictHostKeyChecking accept-new\n  BatchMode yes\n  LogLevel ERROR\n'
                        '  SetEnv FP_MACHINE=%s SHLVL=1\n'
                        % (name, port, user, path('client_key'), path('known_hosts'), name))
        # As root the server wants its privilege separation folder, which its service makes.
        if os.geteuid() == 0:
            os.makedirs('/run/sshd', mode=0o755, exist_ok=True)
        self.log = open(path('sshd.log'), 'w')
        self.proc = subprocess.Popen([sshd, '-D', '-e', '-f', path('sshd_config')],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        until = time.monotonic() + 60  # a guard against a server that never listens
        while True:
            try:
                socket.create_connection(('127.0.0.1', port), timeout=1).close()
                break
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > until:
                    self.close()
                    raise SystemExit('the ssh server of a block over ssh did not start')
                time.sleep(0.05)
        with open(os.path.join(work, 'machines'), 'w') as f:
            for name in self.NAMES:
                f.write('2/ssh -F %s %s\n' % (path('ssh_config'), name))

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=60)
        self.log.close()
        shutil.rmtree(self.base, ignore_errors=True)


def expected_exit(options):
    m = re.search(r'\bexit=(\d+)\b', options)
    return int(m.group(1)) if m else 0


GAP = '...'


def line_matches(line, want):
    if want.endswith('...'):
        return want[:-3].rstrip() in line
    return line.endswith(want)


def output_matches(output, expected):
    """None when the output is the expected text whole (gaps where it shows "..."), else what
    differs: the first expected line no output line answers, or the output left over."""
    out = [line.strip() for line in output.split('\n') if line.strip()]
    want = [line.strip() for line in expected.split('\n') if line.strip()]
    # Every position the expected lines so far can end at in the output; a gap widens it.
    reach = {0}
    for w in want:
        if w == GAP:
            reach = set(range(min(reach), len(out) + 1))
            continue
        reach = {at + 1 for at in reach if at < len(out) and line_matches(out[at], w)}
        if not reach:
            return f'the output lacks the line the guide shows: {w!r}'
    if len(out) not in reach:
        return f'the output goes on where the guide shows no more: {out[max(reach)]!r}'
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__.split('\n\n')[1], file=sys.stderr)
        return 2
    build, page = os.path.abspath(sys.argv[1]), sys.argv[2]
    items = list(blocks(open(page, encoding='utf-8').read()))
    setup = guide_setup(page, build)
    with tempfile.TemporaryDirectory(prefix='fp-guide-') as work:
        # A reader's environment: none of the variables that move the user's folders, a home
        # of its own (the suite's own XDG_CONFIG_HOME is no reader's).
        env = {k: v for k, v in os.environ.items()
               if k not in ('KV_STD_USERDATA', 'KV_STD_LOGFILES', 'FP_BUILD', 'FP_DATA')
               and not (k.startswith('XDG_') and k.endswith(('_HOME', '_DIRS')))}
        env['HOME'] = work
        ran = 0
        for n, (kind, options, body, line) in enumerate(items):
            if kind != 'sh':
                continue
            ran += 1
            machines = Machines(work) if re.search(r'\bmachines\b', options) else None
            try:
                run = subprocess.run(['bash', '-euo', 'pipefail', '-c', setup + body], cwd=work,
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, timeout=600)
            finally:
                if machines:
                    machines.close()
            want = expected_exit(options)
            differs = None
            if n + 1 < len(items) and items[n + 1][0] == 'text':
                differs = output_matches(run.stdout, items[n + 1][2])
            if run.returncode != want or differs is not None:
                why = (f'exit {run.returncode}, the guide says {want}' if run.returncode != want
                       else differs)
                print(f'{page}:{line}: {why}\n--- block\n{body}--- output\n{run.stdout}',
                      file=sys.stderr)
                return 1
        if ran == 0:
            print(f'{page}: no command to run', file=sys.stderr)
            return 1
    print(f'{page}: {ran} command blocks ran as the guide says')
    return 0


if __name__ == '__main__':
    sys.exit(main())
