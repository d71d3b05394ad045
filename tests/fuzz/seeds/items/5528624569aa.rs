#[derive(FromRequestParts)]
struct Extractor {
    app: State<AppState>,
}
