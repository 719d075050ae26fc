/*
 * Checks the Base64, MD5, AES-CBC, gzip, XML and JSON helpers against fixed vectors, round trips
 * and damaged input. Binary values are written as hex text, which Hex and ToHex convert in either
 * direction. Malformed input is expected to end in a CodecError, not in a crash or a partial
 * result. For XML the yardstick is the library's own output, which LibraryText produces from the
 * same tree. Functions that write into a buffer kept by the caller are run repeatedly, to show
 * that nothing of the earlier content remains.
 */
#include "platform/codec/codec.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <sstream>
#include <string>

using namespace platform;

namespace {

// Reads two characters at a time in base 16, so "1f8b" gives the bytes 0x1f and 0x8b. A single
// digit left over at the end is dropped without an error.
Bytes Hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}
// Writes the high four bits first and in lower case, so 0xaf becomes "af". The expected digests
// must be in lower case too.
std::string ToHex(ByteView bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // The lengths 0 to 6 cover each remainder of a division by three: one byte left over gives two
  // padding signs, two give one, and none gives no padding.
  const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64::Encode(AsBytes(plain)), encoded);
    EXPECT_EQ(AsText(Base64::Decode(encoded)), plain);
  }
  // Holds each byte value once. 256 is 85 × 3 + 1, so this input ends in padding as well.
  const Bytes all = [] {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
  }();
  EXPECT_EQ(Base64::Decode(Base64::Encode(all)), all);
}

TEST(Base64, GarbageIsAnErrorNotACrash) {
  // Covers wrong lengths, padding at the start or followed by more data, padding alone, characters
  // outside the alphabet, white space, and the "-" and "_" of the URL variant, which is not
  // accepted.
  for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", " Zg=", "=Zg=", "Zm9\n", "Zm-_", "====", "Zg=A"}) {
    EXPECT_THROW(Base64::Decode(bad), CodecError) << bad;
  }
}

TEST(Md5, MatchesKnownDigests) {
  struct Case {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      // Over a block boundary: eighty digits.
      {"1234567890123456789012345678901234567890"
       "1234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(Md5(AsBytes(c.text))), c.digest) << c.text;
    // The digest can also be had as a fixed-size array, and both functions must agree.
    const auto fixed = Md5Digest(AsBytes(c.text));
    EXPECT_EQ(ToHex(ByteView(fixed.data(), fixed.size())), c.digest) << c.text;
  }
}

// NIST SP 800-38A, F.2.1 and F.2.5: the first block of CBC ciphertext. PKCS7 then appends one
// full block of padding to block-aligned input.
TEST(AesCbc, MatchesNistVectorsAndRoundTrips) {
  // The length of the key chooses the cipher: 16 bytes for AES-128 and 32 for AES-256.
  struct Case {
    const char* key;
    const char* firstBlock;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "7649abac8119b246cee98e9b12e9197d"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "f58c4c04d6e5f1ba779eabfb5f7bfbd6"},
  };
  const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  for (const auto& c : cases) {
    const AesCbc aes(Hex(c.key), iv);
    const Bytes cipher = aes.Encrypt(plain);
    // The plain text is 32 bytes, two full blocks, and padding adds a third, so 48.
    ASSERT_EQ(cipher.size(), 48u);
    EXPECT_EQ(ToHex(ByteView(cipher).first(16)), c.firstBlock);
    EXPECT_EQ(aes.Decrypt(cipher), plain);
  }
  // The second block of F.2.5 too, which only matches when chaining is right.
  const AesCbc aes256(Hex(cases[1].key), iv);
  // The view looks into a temporary result that lasts until the end of this expression. It must
  // not be stored in a variable without keeping the bytes too.
  EXPECT_EQ(ToHex(ByteView(aes256.Encrypt(plain)).subspan(16, 16)), "9cfc4e967edb808d679f777bc6702c7d");
}

// The thread's cipher context is kept from one use to the next: whatever came before (another
// key size, the other direction, a failed decryption) the same input gives the same output.
TEST(AesCbc, EachUseIsIndependentOfTheOnesBefore) {
  const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  const AesCbc aes128(Hex("2b7e151628aed2a6abf7158809cf4f3c"), iv);
  const AesCbc aes256(Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"), iv);
  // Has the same key size but a different key and start value, so decrypting its output with
  // aes128 fails in the padding.
  const AesCbc other128(Bytes(16, 3), Bytes(16, 4));
  // These reference results are taken before any failure has happened.
  const Bytes first = aes128.Encrypt(plain);
  const Bytes first256 = aes256.Encrypt(plain);
  Bytes into;
  // The second round begins after everything the first one did, including the failed decryption
  // and the short message, and must give the same results.
  for (int round = 0; round < 2; ++round) {
    EXPECT_THROW(aes128.Decrypt(other128.Encrypt(plain)), CodecError) << round;  // bad padding
    aes128.EncryptInto(plain, into);
    EXPECT_EQ(into, first) << round;
    EXPECT_EQ(aes256.Decrypt(first256), plain) << round;
    EXPECT_EQ(ToHex(ByteView(aes256.Encrypt(plain)).first(16)), "f58c4c04d6e5f1ba779eabfb5f7bfbd6") << round;
    EXPECT_EQ(aes128.Decrypt(into), plain) << round;
    // The buffer still holds 48 bytes from before. One byte of text pads to one block, so a size
    // of 16 shows that the content is replaced and not appended to.
    aes128.EncryptInto(AsBytes("x"), into);
    EXPECT_EQ(into.size(), 16u) << round;
    EXPECT_EQ(AsText(aes128.Decrypt(into)), "x") << round;
  }
}

TEST(AesCbc, RejectsBadKeysAndBadCiphertext) {
  // A key of 15 bytes fits no AES variant, and the start value has to be 16 bytes, one block.
  EXPECT_THROW(AesCbc(Bytes(15), Bytes(16)), CodecError);
  EXPECT_THROW(AesCbc(Bytes(32), Bytes(8)), CodecError);
  const AesCbc aes(Bytes(32, 7), Bytes(16, 9));
  // Padding is always present, so valid cipher text is at least one block and a multiple of 16
  // bytes. Zero and 17 bytes both break that.
  EXPECT_THROW(aes.Decrypt(Bytes{}), CodecError);
  EXPECT_THROW(aes.Decrypt(Bytes(17)), CodecError);
  const Bytes cipher = aes.Encrypt(AsBytes("secret save data"));
  // Differs from aes in the key alone. CBC has no check value, so a wrong key shows up through
  // invalid padding.
  const AesCbc other(Bytes(32, 8), Bytes(16, 9));
  EXPECT_THROW(other.Decrypt(cipher), CodecError);
  // Empty text encrypts to one block of padding and has to come back empty, unlike empty cipher
  // text, which is an error.
  EXPECT_EQ(AsText(aes.Decrypt(aes.Encrypt(AsBytes("")))), "");
}

TEST(Gzip, WritesTheHeaderCommentAndTrailer) {
  const Bytes gz = Gzip::Compress(AsBytes("hello"), "c0mment");
  // 18 bytes are the fixed parts of a gzip file: a header of 10 and a trailer of 8.
  ASSERT_GT(gz.size(), 18u);
  EXPECT_EQ(gz[0], 0x1f);
  EXPECT_EQ(gz[1], 0x8b);
  EXPECT_EQ(gz[2], 8);                                       // deflate
  EXPECT_EQ(gz[3], 0x10);                                    // FCOMMENT only
  EXPECT_EQ(ToHex(ByteView(gz).subspan(4, 4)), "00000000");  // no time stamp
  EXPECT_EQ(gz[8], 2);                                       // best compression
  // With no other optional field set, the comment follows the header directly at offset 10. Its 7
  // characters and closing zero make 8 bytes, and the length is passed to std::string so that the
  // zero is kept.
  EXPECT_EQ(AsText(ByteView(gz).subspan(10, 8)), std::string("c0mment\0", 8));
  // Trailer: CRC-32 of "hello" and its length, little-endian.
  EXPECT_EQ(ToHex(ByteView(gz).last(8)), "86a6103605000000");
  EXPECT_EQ(Gzip::ReadComment(gz), "c0mment");
  EXPECT_EQ(AsText(Gzip::Inflate(gz)), "hello");
}

TEST(Gzip, InflatesOutsideOutputAcrossManyChunks) {
  // `printf 'hello hello hello\n' | gzip -9n | xxd -p`
  EXPECT_EQ(AsText(Gzip::Inflate(Hex("1f8b0800000000000203cb48cdc9c957c840905c003b7c8adf12000000"))),
            "hello hello hello\n");
  // Builds over 100,000 characters of changing numbers, so the output is too large for a small
  // buffer to take in one step.
  std::string big;
  for (int i = 0; big.size() < 100000; ++i) big += std::to_string(i * 7919) + ",";
  EXPECT_EQ(AsText(Gzip::Inflate(Gzip::Compress(AsBytes(big)))), big);
}

TEST(Gzip, DamagedDataIsAnError) {
  const Bytes gz = Gzip::Compress(AsBytes("some text that compresses some text that compresses"));
  // Cuts into the 8-byte trailer: the compressed data is complete, but the checksum and length are
  // not.
  Bytes truncated(gz.begin(), gz.end() - 5);
  Bytes badCrc = gz;
  // The checksum is the first half of the trailer, so the sixth byte from the end lies inside it.
  // The text still inflates, and only the comparison can notice.
  badCrc[badCrc.size() - 6] ^= 0xff;
  Bytes badMagic = gz;
  badMagic[0] = 0;
  for (const Bytes& bad : {truncated, badCrc, badMagic, Bytes{}, Bytes{0x1f, 0x8b}}) {
    EXPECT_THROW(Gzip::Inflate(bad), CodecError);
  }
  // The second argument limits the size of the output. Here 10,000 bytes meet a limit of 9999, one
  // too few, which keeps a small file from growing without bound.
  EXPECT_THROW(Gzip::Inflate(Gzip::Compress(Bytes(10000, 'a')), 9999), CodecError);
  EXPECT_THROW(Gzip::ReadComment(Bytes{1, 2, 3}), CodecError);
}

// The expected text also fixes that the result ends without a line break and that an element with
// no content is written as one tag with a space before the slash.
TEST(Xml, WritesTabIndentedElementsWithoutDeclaration) {
  XmlElement root("SaveDataWrapper");
  root.Add("data", "a<b>&c");
  root.Add("version", "3");
  root.Add("empty");
  EXPECT_EQ(
      Xml::Write(root),
      "<SaveDataWrapper>\n\t<data>a&lt;b&gt;&amp;c</data>\n\t<version>3</version>\n\t<empty />\n</SaveDataWrapper>");
}

// The writer's text is what the XML library itself writes for the same tree, byte for byte, so
// saves written before stay the same: every ASCII character, markup, UTF-8, nesting, empty leaves.
std::string LibraryText(const XmlElement& root) {
  // A struct inside the function allows a named recursive helper that nothing else can see.
  struct Build {
    static void Into(pugi::xml_node parent, const XmlElement& element) {
      pugi::xml_node node = parent.append_child(element.name.c_str());
      // Text is used only for elements without children, and a leaf with empty text gets no text
      // node, so the library writes it as a single tag.
      if (element.children.empty()) {
        if (!element.text.empty()) node.append_child(pugi::node_pcdata).set_value(element.text.c_str());
        return;
      }
      for (const auto& child : element.children) Into(node, child);
    }
  };
  pugi::xml_document doc;
  Build::Into(doc, root);
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  // The library ends its output with a line break, which Xml::Write does not, so it is removed
  // before comparing.
  std::string text = out.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(Xml, WritesWhatTheLibraryWritesAndIntoAKeptBuffer) {
  std::string everyCharacter;
  // Starts at 1 because a zero would end the C string handed to the library. The "nul" tree covers
  // that case: the library stops at the zero, so the writer has to give "before" as well.
  for (int c = 1; c < 128; ++c) everyCharacter += static_cast<char>(c);
  XmlElement nested("ProgressionState");
  nested.Add("milestonesCompleted", "3");
  nested.Add("blank", " \t ");
  // Add returns the new child, so calls on list go one level deeper, and the chained call below
  // deeper still.
  XmlElement& list = nested.Add("ArrayOfInt");
  list.Add("int", "1");
  list.Add("int").Add("deeper", "x");
  list.Add("empty");
  const XmlElement trees[] = {
      XmlElement("leaf"),
      XmlElement("text", everyCharacter),
      XmlElement("utf8", "\xc3\xa9t\xc3\xa9 \xf0\x9f\xa6\x96 ]]> \"quoted\" 'single'"),
      XmlElement("nul", std::string("before\0after", 12)),
      nested,
  };
  // Serves all the trees in turn, long and short, so text left over from an earlier one would
  // show.
  std::string kept;
  for (const XmlElement& tree : trees) {
    EXPECT_EQ(Xml::Write(tree), LibraryText(tree)) << tree.name;
    Xml::WriteInto(tree, kept);
    EXPECT_EQ(kept, LibraryText(tree)) << tree.name;
  }
  EXPECT_THROW(Xml::Write(XmlElement("")), CodecError);
}

TEST(Xml, ReadsFragmentsWithAnyWhitespaceAndKeepsTextExactly) {
  // A fragment may have several top-level elements. White space between elements is skipped, but
  // as the sole content of a leaf such as <c> it counts as text, and a CDATA section is read as
  // plain text.
  const auto elements = Xml::ReadFragment(" \r\n<a>\r\n  <b>x</b><c>  </c>\t</a>\n<d><![CDATA[<raw>]]></d>  ");
  ASSERT_EQ(elements.size(), 2u);
  ASSERT_EQ(elements[0].children.size(), 2u);
  EXPECT_EQ(elements[0].children[0].text, "x");
  EXPECT_EQ(elements[0].children[1].text, "  ");
  EXPECT_EQ(elements[1].text, "<raw>");

  // Each value has something that an XML round trip easily loses: outer spaces, carriage returns,
  // tabs, multi-byte characters or the end mark of a CDATA section.
  for (const std::string& value :
       {std::string(" lead and trail "), std::string("line\r\nbreak\r"), std::string("tab\there"),
        std::string("\xc3\xa9t\xc3\xa9 \xf0\x9f\xa6\x96"), std::string("]]>"), std::string(" ")}) {
    XmlElement root("r");
    root.Add("v", value);
    const auto back = Xml::ReadFragment(Xml::Write(root));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].children.at(0).text, value);
  }
}

TEST(Xml, MalformedOrHostileInputIsAnError) {
  for (const char* bad : {"<a>", "<a></b>", "<a x=></a>", "<>"}) {
    EXPECT_THROW(Xml::ReadFragment(bad), CodecError) << bad;
  }
  // The tags match, so the depth of 100,000 is the only possible ground for refusal. It has to be
  // caught before recursion uses up the stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  EXPECT_THROW(Xml::ReadFragment(deep), CodecError);
  // Empty input is valid and simply holds no elements.
  EXPECT_TRUE(Xml::ReadFragment("").empty());
}

TEST(Json, ReadsAndWritesStringObjectsInOrder) {
  // "z" stands before "a" so that sorting the keys would be noticed; the pairs have to keep the
  // order they were given in.
  const std::vector<std::pair<std::string, std::string>> entries = {{"z", "1"}, {"a", "two \"quoted\""}};
  const std::string json = Json::WriteStringObject(entries);
  EXPECT_EQ(json, R"({"z":"1","a":"two \"quoted\""})");
  EXPECT_EQ(Json::ReadStringObject(json), entries);
  // The top level must be an object and its values strings: an array, a number as value and a
  // cut-off text are all refused.
  EXPECT_THROW(Json::ReadStringObject("[1]"), CodecError);
  EXPECT_THROW(Json::ReadStringObject(R"({"a":1})"), CodecError);
  EXPECT_THROW(Json::ReadStringObject("{"), CodecError);
}

TEST(Json, FindsAStringMemberAtTheTopOrNested) {
  // When the name appears at both levels, the outer one wins; the nested one is used when the top
  // level lacks it.
  EXPECT_EQ(Json::FindString(R"({"key1":"top","x":{"key1":"nested"}})", "key1"), "top");
  EXPECT_EQ(Json::FindString(R"({"$type":"Core","secure":{"key1":"nested"}})", "key1"), "nested");
  // A member that has the name but not a string value counts as not found, while text that is not
  // JSON at all throws.
  EXPECT_EQ(Json::FindString(R"({"key1":5})", "key1"), std::nullopt);
  EXPECT_THROW(Json::FindString("not json", "key1"), CodecError);
}
