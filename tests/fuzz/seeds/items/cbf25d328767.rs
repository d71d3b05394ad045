#[derive(FromRequestParts, Debug)]
struct FailsSecond {
    _first: Seq,
    _second: Fails,
    _third: Seq,
}
