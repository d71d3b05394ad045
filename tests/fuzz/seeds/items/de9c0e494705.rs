#[derive(FromRef)]
struct CountingState {
    counted: Counted,
}
