import base64
import json
import re

import pytest
from conftest import table

CONFIGURATION = """
[req]
distinguished_name = name
x509_extensions = extensions
string_mask = utf8only
[name]
[extensions]
basicConstraints = critical,CA:TRUE
keyUsage = critical,digitalSignature
extendedKeyUsage = clientAuth,1.3.6.1.4.1.311.20.2.2
subjectKeyIdentifier = hash
subjectAltName = otherName:1.3.6.1.4.1.311.20.2.3;UTF8:user@domain.example,DNS:host.example,IP:192.0.2.1,RID:1.2.3
certificatePolicies = 1.2.3.4
crlDistributionPoints = URI:http://host.example/crl
"""
KEYS = {"rsa": ["RSA"], "pss": ["RSA-PSS"], "ec": ["EC", "-pkeyopt", "ec_paramgen_curve:P-256"], "ed25519": ["ED25519"]}


@pytest.fixture(scope="module")
def made(tmp_path_factory):
    """A folder with certificates, keys and signed messages from openssl, and their DER by name."""
    import subprocess
    folder = tmp_path_factory.mktemp("made")

    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], cwd=folder, check=True, capture_output=True, timeout=60)

    (folder / "cnf").write_text(CONFIGURATION)
    (folder / "message").write_bytes(b"text" * 5000)
    for name, algorithm in KEYS.items():
        openssl("genpkey", "-algorithm", *algorithm, "-out", f"{name}.key")
        openssl("req", "-x509", "-new", "-key", f"{name}.key", "-config", "cnf", "-utf8", "-days", "30000",
                "-subj", "/C=CH/O=Exämple/CN=a+serialNumber=7", "-out", f"{name}.pem")
        openssl("x509", "-in", f"{name}.pem", "-outform", "DER", "-out", f"{name}.cert.der")
        openssl("pkey", "-in", f"{name}.key", "-outform", "DER", "-out", f"{name}.key.der")
    signer = ["-signer", "rsa.pem", "-inkey", "rsa.key", "-in", "message", "-outform", "DER", "-nodetach", "-binary"]
    openssl("cms", "-sign", *signer, "-out", "definite.cms.der")
    openssl("cms", "-sign", *signer, "-stream", "-out", "indefinite.cms.der")
    openssl("pkcs8", "-in", "rsa.key", "-topk8", "-nocrypt", "-outform", "DER", "-out", "rsa.p8.der")
    return folder


def elements(tree):
    """The elements of a JSON tree in the order of their offsets, with their depths."""
    def walk(nodes, depth):
        for node in nodes:
            yield depth, node
            yield from walk(node.get("children", []), depth + 1)
    return list(walk(tree["elements"], 0))


ASN1PARSE = re.compile(r"\s*(\d+):d=(\d+)\s+hl=(\d+) l=\s*(\d+|inf)\s+(cons|prim): (.*?)\s*(?::|\[HEX DUMP\]|$)")
OUR_NAMES = {"OBJECT": "OBJECT IDENTIFIER", "UTF8STRING": "UTF8String", "PRINTABLESTRING": "PrintableString",
             "IA5STRING": "IA5String", "UTCTIME": "UTCTime", "GENERALIZEDTIME": "GeneralizedTime"}


def asn1parse(sh, path):
    for line in sh("openssl", "asn1parse", "-inform", "DER", "-in", path).decode(errors="replace").splitlines():
        found = ASN1PARSE.match(line)
        if found is None or found[6] == "EOC":
            continue
        name = re.sub(r"cont \[ (\d+) \]", r"[\1]", found[6])
        yield (int(found[1]), int(found[2]), int(found[3]), found[4], found[5], OUR_NAMES.get(name, name))


def test_structure_is_that_of_openssl(tool, sh, made):
    paths = sorted(made.glob("*.der"))
    assert len(paths) == 11
    shown = tool("der", "show", "--json", "--flat", *paths)
    assert shown.code == 0
    for path, tree in zip(paths, shown.json["inputs"], strict=True):
        ours = [(node["offset"], depth, node["headerLength"],
                 "inf" if node["indefinite"] else str(node["contentLength"]),
                 "cons" if node["constructed"] else "prim", node["tag"]) for depth, node in elements(tree)]
        assert ours == list(asn1parse(sh, path)), path.name
    assert any(node["indefinite"] for tree in shown.json["inputs"] for _, node in elements(tree))


def test_every_element_can_be_extracted_by_the_path_that_show_prints(tool, made):
    path = made / "rsa.cert.der"
    der = path.read_bytes()
    lines = tool("der", "show", "--paths", path).text.splitlines()
    nodes = elements(tool("der", "show", "--json", path).json["inputs"][0])
    assert len(lines) == len(nodes)
    paths = [node["path"] for _, node in elements(tool("der", "show", "--paths", "--json", path).json["inputs"][0])]
    assert paths == [line.rsplit("@", 1)[1] for line in lines]
    for line, (_, node) in list(zip(lines, nodes))[::7]:
        whole = der[node["offset"]:node["offset"] + node["headerLength"] + node["contentLength"]]
        place = line.rsplit("@", 1)[1]
        assert tool("der", "extract", "--path", place, path).out == whole
        assert tool("der", "extract", "--offset", node["offset"], path).out == whole
        assert tool("der", "extract", "--path", place, "--contents", "--hex", path).text == \
            whole[node["headerLength"]:].hex() + "\n"
    # The public key inside its BIT STRING, which openssl finds too.
    key = next(line for line in lines if "BIT STRING, contains:" in line).rsplit("@", 1)[1] + "/0"
    assert tool("der", "check", "--as", "RSAPublicKey", stdin=tool("der", "extract", "--path", key, path).out).code == 0
    assert tool("der", "extract", "--path", key, "--flat", path).code == 1
    assert tool("der", "extract", "--offset", "1", path).code == 1


def test_inputs_in_every_form(tool, made):
    der = (made / "ec.cert.der").read_bytes()
    bundle = (made / "ec.pem").read_bytes() + (made / "ec.key").read_bytes()
    (plain,) = tool("der", "show", "--json", made / "ec.cert.der").json["inputs"]
    for text in der.hex().encode(), b" ".join(b"%02X" % octet for octet in der), bundle:
        first, *others = tool("der", "show", "--json", stdin=text).json["inputs"]
        assert first["elements"] == plain["elements"]
    assert (first["input"], first["label"], others[0]["label"]) == ("standard input#1", "CERTIFICATE", "PRIVATE KEY")
    for content, options, code in ((b"", [], 3), (b"30 00", ["--binary"], 3), (b"", ["missing"], 4)):
        assert tool("der", "show", *options, stdin=content).code == code
    assert tool("der", "show", stdin=b"30 00").text == "0  2+0   SEQUENCE\n"


@pytest.mark.parametrize("hex_, tag, value", table("der_values.txt", " | "))
def test_values(tool, hex_, tag, value):
    shown = tool("der", "show", "--json", stdin=hex_.encode())
    assert shown.code == 0
    (node,) = shown.json["inputs"][0]["elements"]
    assert (node["tag"], node.get("value")) == (tag, None if value == "-" else json.loads(value))
    assert hex_.replace(" ", "").lower().endswith(node["hex"])


def test_lengths_that_are_not_der_are_marked(tool):
    text = tool("der", "show", stdin=b"30 80 02 81 01 05 04 00 00 00").text
    assert text == " 0   2+6~  SEQUENCE\n 2   3+1!    INTEGER  5  05\n 6   2+0     OCTET STRING  (empty)\n"


def test_no_text_reaches_the_terminal_that_could_steer_it(tool, tmp_path):
    shown = tool("der", "show", stdin=bytes.fromhex("0C0A") + b"a\x1b[2J\x0a\x7f\xe2\x80\xae")
    assert shown.code == 0
    assert '"a\\x1b[2J\\x0a\\x7f\\xe2\\x80\\xae"' in shown.text
    assert not any(c in shown.text for c in "\x1b\x7f\u202e")
    (tmp_path / "a\nb: OK").write_bytes(b"\x05\x00")
    for arguments in ("show",), ("check", "--as", "any"):
        assert "a\\x0ab: OK:" in tool("der", *arguments, "a\nb: OK", "a\nb: OK").text


def test_truncated_input_never_passes(tool, made):
    der = (made / "ec.cert.der").read_bytes()
    for size in [1, 2, 3, 4, *range(5, len(der), 41), len(der) - 1]:
        for arguments in ("show",), ("show", "--json"), ("check", "--as", "CSCertificate"), ("extract", "--path", "0"):
            result = tool("der", *arguments, stdin=b"".join([der[:size]]))
            assert result.code != 0 and result.err + result.text, (size, arguments)
    # What is whole before the cut is shown and can be had, but not as if nothing were wrong.
    version = tool("der", "extract", "--path", "0/0/0", stdin=der[:60])
    assert (version.code, version.out) == (3, bytes.fromhex("a003020102"))
    shown = tool("der", "show", stdin=der[:60]).text
    assert "SEQUENCE, cut off" in shown and "INTEGER  2  02" in shown


@pytest.mark.parametrize("hex_, where", table("der_values.txt", " ! "))
def test_faults_say_where(tool, hex_, where):
    for arguments in ([], ["--json"]):
        shown = tool("der", "show", *arguments, stdin=hex_.encode())
        assert (shown.code, shown.err) == (3, f"rzcrypto: standard input: {where}\n")


def test_hostile_and_large_inputs(tool, tmp_path):
    nested = b"\x30\x80" * 100000 + bytes(200000)
    for arguments in ("show",), ("show", "--json"), ("extract", "--path", "0/0"):
        result = tool("der", *arguments, stdin=nested)
        assert result.code == 3
        assert "offset 200: nested deeper than 100 (--max-depth)" in result.err
    assert tool("der", "show", "--max-depth", "5", stdin=b"30 02 30 00").code == 0
    many = tool("der", "show", "--json", "--max-elements", "1000", stdin=b"\x30\x00" * 500000)
    assert (many.code, len(many.json["inputs"][0]["elements"])) == (3, 1000)
    assert "offset 2000: more than 1000 elements (--max-elements)" in many.err
    strings = b""
    for _ in range(60):  # OCTET STRINGs in each other, looked into level by level
        strings = b"\x04\x84" + len(strings).to_bytes(4, "big") + strings
    assert tool("der", "show", stdin=strings).code == 0
    for string in b"", b"\x04\x10":  # eight levels, and the same inside a string
        deep = tool("der", "show", "--max-depth", "8", stdin=string + bytes.fromhex("300E300C300A30083006300430023000"))
        assert (deep.code, "nested deeper than 8" in deep.err) == ((3, True) if string else (0, False))
    strings = b"".join(bytes([4, size]) for size in range(18, -1, -2))
    assert tool("der", "show", "--max-depth", "9", stdin=strings).code == 3
    assert tool("der", "show", "--max-depth", "10", stdin=strings).code == 0
    large = b"\x04\x84\x01\x80\x00\x00" + bytes(range(256)) * (0x1800000 // 256)
    (tmp_path / "large").write_bytes(large)
    assert tool("der", "extract", "--path", "0", "--contents", "large").out == large[6:]
    assert len(tool("der", "show", "large").text) < 200
    assert len(tool("der", "show", "--max-value", "0", "large").text) > 2 * len(large)


CHECKS = [
    # a fault put in: (what is looked for, its replacement), the code, where
    (b"\xa0\x03\x02\x01\x02", b"\xa0\x03\x04\x01\x02", 419, "TbsCertificate.Version"),
    (b"\x17\x0d", b"\x13\x0d", 418, "TbsCertificate.Validity.NotBefore"),
    (b"\x17\x0d2", b"\x17\x0d-", 401, "TbsCertificate.Validity.NotBefore.UtcTime"),
    (b"\x06\x03\x55\x04\x06", b"\x05\x03\x55\x04\x06", 417, "TbsCertificate.Issuer.RdnSequence[0][0].Type"),
    (b"\x01\x01\xff", b"\x01\x01\x01", 411, "TbsCertificate.Extensions[0].Critical"),
    (b"\x06\x03\x55\x1d\x0f", b"\x06\x09\x55\x1d\x0f", 417, "TbsCertificate.Extensions[1].ExtnValue"),
]


def test_check_names_code_and_place(tool, made):
    der = (made / "rsa.cert.der").read_bytes()
    for old, new, code, where in CHECKS:
        assert old in der
        result = tool("der", "check", "--json", "--as", "CSCertificate", stdin=der.replace(old, new, 1))
        (fact,) = result.json["checks"]
        assert (result.code, fact["code"]) == (1, code), where
        assert where.startswith(fact["component"]) and fact["component"], fact
        assert der.index(old) - 4 <= fact["offset"] <= der.index(old) + 12, fact
    extensions = re.search(rb"\xa3(\x81.|\x82..)\x30[\x81\x82]", der, re.DOTALL).end() - 2
    result = tool("der", "check", "--json", "--as", "CSCertificate", stdin=der[:extensions] + b"\x31" + der[extensions + 1:])
    (fact,) = result.json["checks"]
    assert (fact["code"], fact["component"], fact["offset"]) == (412, "TbsCertificate.Extensions", extensions)
    whole = tool("der", "check", "--as", "CSCertificate", stdin=der)
    assert (whole.code, whole.text) == (0, f"standard input: OK, CSCertificate, {len(der)} bytes\n")
    wrong = tool("der", "check", "--as", "rsaprivatekey", made / "rsa.cert.der")
    assert wrong.code == 1
    assert "417 CSResult_UNEXPECTED_ELEMENT at offset 4, Version: another element stands where this one belongs" in wrong.text


def test_check_every_type_of_key_and_certificate(tool, made):
    files = [*made.glob("*.pem"), *made.glob("*.key")]
    result = tool("der", "check", "--strict", "--json", *files)
    assert result.code == 0, result.text
    assert {check["type"] for check in result.json["checks"]} == {"CSCertificate", "CSPrivateKeyInfo"}
    pkcs1 = tool("der", "extract", "--path", "0/2/0", made / "rsa.p8.der").out
    pem = b"-----BEGIN RSA PRIVATE KEY-----\n" + base64.encodebytes(pkcs1) + b"-----END RSA PRIVATE KEY-----\n"
    assert "OK, CSRSAPrivateKey" in tool("der", "check", stdin=pem).text


def test_strict_check_wants_der_and_nothing_after_it(tool):
    for hex_, note in ("02 01 05 00", "1 more byte after it"), ("02 81 01 05", "not DER"), ("31 80 05 00 00 00", "not DER"):
        type_ = "CSASNInteger" if hex_.startswith("02") else "attributevalues"
        lenient = tool("der", "check", "--as", type_, stdin=hex_.encode())
        assert lenient.code == 0 and note in lenient.text
        assert tool("der", "check", "--strict", "--as", type_, stdin=hex_.encode()).code == 1
    assert tool("der", "check", "--strict", "--as", "boolean", stdin=b"01 01 FF").code == 0
    assert tool("der", "check", "--as", "boolean", stdin=b"01 01 01").code == 1


# What decodes as a type but breaks a rule of X.690, 8 to 11: type, octets, offset of the element, a part of the reason.
NOT_DER = [
    ("CSASNInteger", "02 02 00 05", 0, "INTEGER: its first octet"), ("CSASNInteger", "02 02 FF 80", 0, "needless"),
    ("CSASNInteger", "02 00", 0, "no contents"), ("CSASNBitString", "03 02 07 FF", 0, "unused bits are not 0"),
    ("CSASNBitString", "03 01 01", 0, "so many unused bits"), ("CSASNOID", "06 03 2A 80 03", 0, "needless octet"),
    ("CSASNOID", "06 02 2A 83", 0, "cut off"), ("CSASNAny", "30 04 02 81 01 05", 2, "longer than it need be"),
    ("CSASNAny", "30 04 30 80 00 00", 2, "indefinite"), ("CSASNAny", "30 03 01 01 05", 2, "neither 00 nor FF"),
    ("CSASNAny", "05 01 00", 0, "NULL: it has contents"), ("CSASNAny", "24 02 04 00", 0, "in pieces"),
    ("CSASNAny", "17 0B 323030313031303030305A", 0, "YYMMDDhhmmssZ"),
    ("CSASNAny", "18 12 32303230303130313030303030302E35305A", 0, "YYYYMMDDhhmmss"),
    ("CSAttributeValues", "31 06 02 01 02 02 01 01", 0, "not sorted"),
    ("CSExtension", "30 09 06 02 2A 03 01 01 00 04 00", 6, "BOOLEAN: it has the value that it has when it is absent"),
    ("CSRSAPublicKey", "30 08 02 01 03 02 01 03 05 00", 1, "differs from here on"),
]
DER = [("CSASNAny", "31 04 81 00 A0 00"), ("CSASNAny", "31 04 A0 00 81 00"), ("CSASNInteger", "02 02 00 80"),
       ("CSASNAny", "30 09 06 02 2A 03 01 01 00 04 00"), ("CSASNBitString", "03 02 07 80"), ("CSASNBitString", "03 01 00"),
       ("CSASNAny", "18 11 32303230303130313030303030302E355A"), ("CSASNOctetString", "04 03 02 81 00")]


def test_strict_check_names_the_element_that_is_not_der(tool):
    for type_, hex_, offset, reason in NOT_DER:
        result = tool("der", "check", "--strict", "--json", "--as", type_, stdin=hex_.encode())
        (fact,) = result.json["checks"]
        assert (result.code, fact["code"], fact["der"], fact["fault"]["offset"]) == (1, 0, False, offset), (hex_, fact)
        assert reason in fact["fault"]["message"], (hex_, fact)
    for type_, hex_ in DER:
        assert tool("der", "check", "--strict", "--as", type_, stdin=hex_.encode()).code == 0, hex_


def test_what_is_no_known_type_is_asked_for(tool):
    unknown = tool("der", "check", stdin=b"30 00")
    assert unknown.code == 3 and "--as TYPE" in unknown.err
