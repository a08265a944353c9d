"""What the page's tests share beside its console: the windows they open
the page in, axe-core's verdict on it, and the design panel's inputs,
changed as a person changes them, with the options of vantreel-design that
the page's switches stand for."""
import json

from side_by_side import Mismatch

PHONE = dict(width=390, height=844, deviceScaleFactor=3, mobile=True)
DESKTOP = dict(width=1280, height=800, deviceScaleFactor=1, mobile=False)
DESIGN_SWITCHES = {"A10": "--array", "E12": "--e12", "1R+": "--no-sub-ohm"}

AXE_RUN = """axe.run(document, { resultTypes: ["violations"] }).then(result =>
  result.violations.filter(v => v.impact === "serious" || v.impact === "critical")
    .map(v => ({ id: v.id, impact: v.impact, help: v.help, nodes: v.nodes.map(n => n.target.join(" ")) })))"""

SET_SELECT = """(() => { const el = document.getElementById(%s); el.value = %s;
  for (const kind of ["input", "change"]) el.dispatchEvent(new Event(kind, { bubbles: true })); })()"""


def expect(condition, message):
    if not condition:
        raise Mismatch(message)


def no_serious_violations(browser, axe_source, what):
    """axe-core, injected into the page once, finds nothing of serious or
    critical impact."""
    if not browser.evaluate("typeof axe !== 'undefined'"):
        browser.evaluate(axe_source)
    violations = browser.evaluate(AXE_RUN)
    expect(not violations, f"{what}: axe-core finds\n" + json.dumps(violations, indent=1))


def change_input(browser, name, value):
    """A select chosen; a number typed over what the box holds, then Tab."""
    if name in ("regulator", "package", "tolerance"):
        browser.evaluate(SET_SELECT % (json.dumps(name), json.dumps(value)))
        return
    browser.evaluate(f"document.getElementById({json.dumps(name)}).select()")
    if value:
        browser.call("Input.insertText", text=value)
    else:
        browser.key("Backspace", "Backspace", 8)
    browser.key("Tab", "Tab", 9)
