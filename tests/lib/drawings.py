"""The texts the design's drawings must show, from the JSON object of
vantreel-design for the same design: each figure a drawing shows is a text
that names it (data-drawn), and must be written exactly so.  For the SVG
document of the command (tests/e2e/design_svg.py) and the page's drawings
(tests/web/design_drawings.py).
"""


def ohms_text(value):
    """A value as drawn: as the report writes it ("4.7K" too), with the unit."""
    return value + " Ω"


def rating_text(rating):
    return "above 10 W" if rating is None else "%g W" % rating


def excess_text(pct):
    return "0.0 %" if pct == 0 else "%+.1f %%" % pct


def sink_text(d):
    """The heat sink needed: none, the most K/W that does, or that none
    does (a package that takes none, or no heat sink good enough)."""
    sink = d["sink_needed_k_per_w"]
    if sink is None:
        return "none fits a " + d["inputs"]["package"] if d["constants"]["theta_jc"] is None else "none is enough"
    return "none" if sink == 0 else "%.1f K/W or less" % sink


def expected_texts(d):
    """{figure name: text} of every figure the drawings of `d` show."""
    texts = {
        "regulator": d["inputs"]["regulator"], "package": d["inputs"]["package"],
        "wanted": "wanted %g" % abs(d["wanted_ma"]),
    }
    for prefix, network in (("", d), ("safe-", d["safe"])):
        if network["i_max_ma"] is None:
            continue
        for name in ("i-min", "i-typ", "i-max"):
            texts[prefix + name] = "%.3f" % network[name.replace("-", "_") + "_ma"]
        texts[prefix + "excess"] = excess_text(network["excess_pct"])
        if d["network"] == "array":
            for k, part in enumerate(network["parts"], 1):
                texts[f"{prefix}part-{k}"] = f"{part['count']} × {ohms_text(part['value'])}"
                texts[f"{prefix}part-rating-{k}"] = rating_text(part["rating_w"])
        else:
            for k, (value, rating) in enumerate(zip(network["resistors"], network["rating_w"], strict=True), 1):
                texts[f"{prefix}value-{k}"] = ohms_text(value)
                texts[f"{prefix}rating-{k}"] = rating_text(rating)
    inputs = d["inputs"]
    if inputs["vin_v"] is not None:
        texts["vin"] = "%.15g V" % inputs["vin_v"]
        texts["vload"] = "%.15g V" % inputs["vload_v"]
    if d["tj_bare_c"] is not None:
        texts["reg-power"] = "%.3f W at worst" % d["regulator_w"]
        texts["tj-bare"] = "%.1f °C" % d["tj_bare_c"]
        texts["tj-max"] = "limit %g °C" % d["constants"]["tj_max_c"]
        texts["ambient"] = "ambient %.15g °C" % inputs["ambient_c"]
        texts["sink-needed"] = sink_text(d)
    if d["tj_sink_c"] is not None:
        texts["tj-sink"] = "%.1f °C" % d["tj_sink_c"]
    return texts


def drawings_expected(d):
    """The drawings shown, in order: the heat only where it is given."""
    return ["circuit", "safe", "band"] + (["heat"] if d["tj_bare_c"] is not None else [])
