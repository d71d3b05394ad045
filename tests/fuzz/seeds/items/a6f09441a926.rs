#[derive(FromRequest, Debug, PartialEq)]
struct Ordered {
    first: Seq,
    second: Seq,
    body: BodyText,
}
