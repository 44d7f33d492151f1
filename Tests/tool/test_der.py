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


@pytest.mark.parametrize("hex_, tag, value", table("der_values.txt", " | "))
def test_values(tool, hex_, tag, value):
    shown = tool("der", "show", "--json", stdin=hex_.encode())
    assert shown.code == 0
    (node,) = shown.json["inputs"][0]["elements"]
    assert (node["tag"], node.get("value")) == (tag, None if value == "-" else json.loads(value))
    assert hex_.replace(" ", "").lower().endswith(node["hex"])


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
    many = tool("der", "show", "--json", "--max-elements", "1000", stdin=b"\x30\x00" * 500000)
    assert (many.code, len(many.json["inputs"][0]["elements"])) == (3, 1000)
    assert "offset 2000: more than 1000 elements (--max-elements)" in many.err
    strings = b""
    for _ in range(60):  # OCTET STRINGs in each other, looked into level by level
        strings = b"\x04\x84" + len(strings).to_bytes(4, "big") + strings
    assert tool("der", "show", stdin=strings).code == 0
    large = b"\x04\x84\x01\x80\x00\x00" + bytes(range(256)) * (0x1800000 // 256)
    (tmp_path / "large").write_bytes(large)
    assert tool("der", "extract", "--path", "0", "--contents", "large").out == large[6:]
    assert len(tool("der", "show", "large").text) < 200
    assert len(tool("der", "show", "--max-value", "0", "large").text) > 2 * len(large)


def test_check_names_code_and_place(tool, made):
    der = (made / "rsa.cert.der").read_bytes()
    for *octets, code, where in table("der_damage.txt", " | "):
        old, new = map(bytes.fromhex, octets)
        assert old in der
        result = tool("der", "check", "--json", "--as", "CSCertificate", stdin=der.replace(old, new, 1))
        (fact,) = result.json["checks"]
        assert (result.code, fact["code"]) == (1, int(code)), where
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


@pytest.mark.parametrize("type_, hex_, offset, reason", table("der_strict.txt", " | "))
def test_strict_check_names_the_element_that_is_not_der(tool, type_, hex_, offset, reason):
    result = tool("der", "check", "--strict", "--json", "--as", type_, stdin=hex_.encode())
    (fact,) = result.json["checks"]
    assert (result.code, fact["code"], fact["der"], fact["fault"]["offset"]) == (1, 0, False, int(offset))
    assert reason in fact["fault"]["message"]


def test_strict_check_takes_der(tool):
    for type_, hex_ in table("der_strict.txt", " & "):
        assert tool("der", "check", "--strict", "--as", type_, stdin=hex_.encode()).code == 0, hex_
