#[derive(FromRequestParts)]
struct Optional {
    maybe: Option<Fails>,
    result: Result<Fails, FailsRejection>,
    seq: Option<Seq>,
}
