#[derive(FromRequestParts, Debug, PartialEq)]
struct PartsOnly(Seq, Seq, Seq);
