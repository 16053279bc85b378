#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Nimbo Configurator developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: nimbo_config
short_description: Make a Nimbo hold the settings of a configuration file
version_added: "1.9.0"
description:
  - Makes the Nimbo connected to the managed host hold the settings of a Nimbo
    configuration file that is on the managed host.
  - Runs C(nimbo-cli apply --json) there, which reads the device, compares it with the
    file setting by setting (the clock fields and the write id left out), and writes and
    verifies the file only when they differ. A second run with the same file writes
    nothing and reports C(ok).
  - The module never reads or writes configuration files itself; the file is checked as
    C(nimbo-cli write) checks it, and a file with unknown keys, numbers that are no
    numbers or missing settings fails the task with nimbo-cli's listing.
  - An interrupted run finishes the transfer it is in, as nimbo-cli does.
options:
  src:
    description:
      - Path of the configuration file on the managed host.
    type: path
    required: true
  device:
    description:
      - The Nimbo to use, by the path that C(nimbo-cli list) prints.
      - Without it, the first Nimbo that this user may open.
    type: str
  cli:
    description:
      - Path of nimbo-cli on the managed host.
      - Without it, C(nimbo-cli) is looked for on the PATH.
    type: path
  emulator:
    description:
      - Emulated devices to use instead of USB, each kept in a file on the managed host
        (created with the factory settings when missing). The first is at
        C(emulated:nimbo), the next at C(emulated:nimbo-2) and so on.
      - For tests and for trying a playbook out without a Nimbo.
    type: list
    elements: path
    default: []
  force:
    description:
      - Write a file that reads otherwise than it says, as it reads (C(nimbo-cli apply --force)).
    type: bool
    default: false
notes:
  - Check mode runs C(nimbo-cli apply --check), which reads the device and writes nothing.
  - Diff mode shows each setting that differs, as the device holds it (before) and as the
    file has it (after). Passwords are never shown.
  - Needs nimbo-cli 1.09 or later (with C(apply) and C(-q)) on the managed host, and the
    rights to open the Nimbo.
requirements:
  - nimbo-cli on the managed host
author:
  - Nimbo Configurator developers
'''

EXAMPLES = r'''
- name: Each station's Nimbo holds its configuration
  nimbo.station.nimbo_config:
    src: /etc/nimbo/station.cfg

- name: The second of two Nimbos on one host
  nimbo.station.nimbo_config:
    src: /etc/nimbo/second.cfg
    device: /dev/hidraw3

- name: Try a configuration out against an emulated device
  nimbo.station.nimbo_config:
    src: /tmp/station.cfg
    emulator:
      - /tmp/nimbo-device.bin
'''

RETURN = r'''
changed:
  description: Whether the device was written (in check mode, whether it would be).
  returned: always
  type: bool
differences:
  description:
    - The settings that differ between the device (C(a)) and the file (C(b)) before the
      run, as C(nimbo-cli diff --json) gives them. A password's values are null and
      C(hidden) is true.
  returned: success
  type: list
  elements: dict
  sample:
    - page: Device settings
      label: Callsign
      key: "[Device] Callsign"
      a: N0CALL-13
      b: N0CALL-7
      password: false
      hidden: false
backup:
  description:
    - Where nimbo-cli kept a copy of the device's configuration before it wrote, when it
      keeps one; null when nothing was written or no copy was kept.
  returned: success
  type: str
cmd:
  description: The nimbo-cli command line that ran.
  returned: always
  type: list
  elements: str
stderr:
  description: What nimbo-cli said on its standard error.
  returned: always
  type: str
'''

import json

from ansible.module_utils.basic import AnsibleModule


def describe(difference, side):
    """One line of the diff mode's before or after text."""
    if difference.get('hidden'):
        value = '(hidden)'
    else:
        value = difference.get(side)
        value = '(none)' if value is None else '"%s"' % value
    key = difference.get('key')
    name = difference.get('label', '')
    if key:
        name = '%s %s' % (name, key)
    return '%s / %s: %s\n' % (difference.get('page', ''), name, value)


def document_of(stdout):
    """The one JSON document nimbo-cli writes, or None when it wrote none."""
    try:
        document = json.loads(stdout)
    except ValueError:
        return None
    return document if isinstance(document, dict) else None


def main():
    module = AnsibleModule(
        argument_spec=dict(
            src=dict(type='path', required=True),
            device=dict(type='str'),
            cli=dict(type='path'),
            emulator=dict(type='list', elements='path', default=[]),
            force=dict(type='bool', default=False),
        ),
        supports_check_mode=True,
    )
    params = module.params
    cli = params['cli'] or module.get_bin_path('nimbo-cli', required=True)

    cmd = [cli]
    for emulator in params['emulator']:
        cmd += ['--emulator', emulator]
    if params['device']:
        cmd += ['--device', params['device']]
    # Quiet: no page lines, only what the task's output needs (results, warnings, errors).
    cmd += ['-q', 'apply', '--json']
    if module.check_mode:
        cmd.append('--check')
    if params['force']:
        cmd.append('--force')
    cmd += ['--', params['src']]

    # A list is run without a shell: no part of it is ever taken as shell syntax.
    rc, stdout, stderr = module.run_command(cmd)
    document = document_of(stdout)
    # apply: 0 the device holds the file; --check: 0 the same, 1 they differ. Every
    # other outcome is trouble, and nimbo-cli has said why on its standard error.
    compared = document is not None and (rc == 0 or (module.check_mode and rc == 1))
    if not compared:
        # Its whole say: a refused file is listed place by place before the refusal.
        message = stderr.strip() or 'nimbo-cli exited with status %d' % rc
        module.fail_json(msg=message, rc=rc, cmd=cmd, stdout=stdout, stderr=stderr)

    differences = document.get('differences', [])
    result = dict(
        changed=bool(document.get('changed')),
        differences=differences,
        backup=document.get('backup'),
        cmd=cmd,
        stderr=stderr,
    )
    if module._diff:
        result['diff'] = dict(
            before_header='device',
            after_header=params['src'],
            before=''.join(describe(d, 'a') for d in differences),
            after=''.join(describe(d, 'b') for d in differences),
        )
    module.exit_json(**result)


if __name__ == '__main__':
    main()
