"""Pages in headless Chromium for the browser tests: a page's own script
leaves what it measured as JSON in an attribute, which --dump-dom prints."""

import html
import json
import re
import subprocess
import tempfile


def page_result(chromium, page, work, attribute="data-result", flags=(), env=None):
    """Loads the file page in chromium, with a profile of its own in work,
    and returns the JSON of the first such attribute of the page it leaves."""
    profile = tempfile.mkdtemp(dir=work)
    out = subprocess.run(
        [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--user-data-dir=" + profile, *flags, "--dump-dom", "file://" + page],
        capture_output=True, env=env, timeout=120, check=True).stdout.decode("utf-8")
    m = re.search(attribute + r'="([^"]*)"', out)
    if not m:
        raise SystemExit("no %s in the page:\n%s" % (attribute, out[-2000:]))
    return json.loads(html.unescape(m.group(1)))
